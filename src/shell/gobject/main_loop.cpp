/*
 * Queues a heap copy of the task as an idle source at default priority; GLib deletes the copy once
 * its single run is over.
 */
#include "shell/gobject/main_loop.h"

namespace penrook::shell {

void post_to_main_loop(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        call_logged("a task on the main thread", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace penrook::shell
