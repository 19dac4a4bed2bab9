#include "shell/files/file_watcher.h"

namespace penrook::shell {

namespace {

// Long enough to take a write and its rename as one change, short enough to feel at once.
constexpr guint kQuietMs = 150;

}  // namespace

void FileWatcher::follow(const std::optional<std::string>& path) {
  if (path == path_ && (monitor_ || !path)) return;
  stop();
  path_ = path;
  if (!path) return;
  auto file = adopt(g_file_new_for_path(path->c_str()));
  // A file monitor watches the file's folder for its name, so a rename over it or a
  // new file made at its name after a deletion is seen as well as a write.
  GError* error = nullptr;
  monitor_ = adopt(g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
  if (!monitor_) {
    g_warning("PenRook cannot watch %s for changes: %s", path->c_str(),
              error ? error->message : "unknown error");
    g_clear_error(&error);
    return;
  }
  changed_ = SignalConnection(
      monitor_.get(), g_signal_connect(monitor_.get(), "changed", G_CALLBACK(on_event), this));
}

void FileWatcher::stop() {
  if (quiet_timer_) g_source_remove(quiet_timer_);
  quiet_timer_ = 0;
  changed_ = SignalConnection();
  if (monitor_) g_file_monitor_cancel(monitor_.get());
  monitor_.reset();
}

void FileWatcher::on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  auto* self = static_cast<FileWatcher*>(data);
  // Attribute changes alone (a touch, a permission change) leave the text as it was.
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
  if (self->quiet_timer_) g_source_remove(self->quiet_timer_);
  self->quiet_timer_ = g_timeout_add(kQuietMs, on_quiet, self);
}

gboolean FileWatcher::on_quiet(gpointer data) {
  auto* self = static_cast<FileWatcher*>(data);
  self->quiet_timer_ = 0;
  self->on_change_();
  return G_SOURCE_REMOVE;
}

}  // namespace penrook::shell
