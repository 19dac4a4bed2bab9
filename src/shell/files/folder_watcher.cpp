#include "shell/files/folder_watcher.h"

#include <filesystem>
#include <system_error>

namespace penrook::shell {

namespace {

// Long enough to take a burst of changes as one, short enough that the document's
// warnings follow well within a second.
constexpr guint kQuietMs = 200;
// A skill holds a handful of folders; a document in a larger tree is watched only this
// far, so that opening a file in a big folder costs no more than this.
constexpr std::size_t kMaxFolders = 256;

// The folder and the folders below it, breadth first, without following links to
// folders elsewhere and without hidden folders (.git and the like).
std::vector<std::string> folders_of(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> found{dir};
  for (std::size_t i = 0; i < found.size() && found.size() < kMaxFolders; ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(found[i], ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_error;
      if (!it->is_directory(type_error) || it->is_symlink(type_error)) continue;
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      found.push_back(it->path().string());
      if (found.size() >= kMaxFolders) break;
    }
  }
  return found;
}

}  // namespace

void FolderWatcher::follow(const std::optional<std::string>& dir) {
  if (dir == dir_ && (!monitors_.empty() || !dir)) return;
  stop();
  dir_ = dir;
  if (dir) watch_tree();
}

void FolderWatcher::watch_tree() {
  monitors_.clear();
  for (const std::string& folder : folders_of(*dir_)) {
    auto file = adopt(g_file_new_for_path(folder.c_str()));
    GError* error = nullptr;
    auto monitor =
        adopt(g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
    if (!monitor) {
      g_warning("PenRook cannot watch the folder %s: %s", folder.c_str(),
                error ? error->message : "unknown error");
      g_clear_error(&error);
      continue;
    }
    Monitor entry{std::move(monitor), {}};
    entry.changed = SignalConnection(
        entry.monitor.get(),
        g_signal_connect(entry.monitor.get(), "changed", G_CALLBACK(on_event), this));
    monitors_.push_back(std::move(entry));
  }
}

void FolderWatcher::stop() {
  if (quiet_timer_) g_source_remove(quiet_timer_);
  quiet_timer_ = 0;
  for (auto& m : monitors_) {
    m.changed = SignalConnection();
    g_file_monitor_cancel(m.monitor.get());
  }
  monitors_.clear();
}

void FolderWatcher::on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event,
                             gpointer data) {
  auto* self = static_cast<FolderWatcher*>(data);
  // What a file holds does not change which files exist.
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_CHANGED ||
      event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT)
    return;
  // A folder may have come or gone: the tree is looked at again once it is quiet.
  self->folders_changed_ = true;
  if (self->quiet_timer_) g_source_remove(self->quiet_timer_);
  self->quiet_timer_ = g_timeout_add(kQuietMs, on_quiet, self);
}

gboolean FolderWatcher::on_quiet(gpointer data) {
  auto* self = static_cast<FolderWatcher*>(data);
  self->quiet_timer_ = 0;
  if (!self->dir_) return G_SOURCE_REMOVE;
  // The monitors are made again outside their own signal handlers.
  if (self->folders_changed_) {
    self->folders_changed_ = false;
    self->watch_tree();
  }
  self->on_change_(*self->dir_);
  return G_SOURCE_REMOVE;
}

}  // namespace penrook::shell
