// Work handed to the main loop (the default main context) from anywhere in the shell.
#pragma once

#include <glib.h>

#include <exception>
#include <functional>
#include <utility>

namespace penrook::shell {

// Runs `task` on the main loop, in the order posted, after what is already waiting;
// safe from any thread. A task that throws is logged, never unwound into GLib.
void post_to_main_loop(std::function<void()> task);

// Calls `callback` with `args` where GLib called us: what it throws is logged under
// `what`, never unwound into GLib.
template <class Callback, class... Args>
void call_logged(const char* what, const Callback& callback, Args&&... args) {
  try {
    callback(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    g_warning("%s failed: %s", what, e.what());
  } catch (...) {
    g_warning("%s failed", what);
  }
}

}  // namespace penrook::shell
