// Watches one file for changes made by other programs: written in place, replaced by
// a rename over it (as git and most editors save), deleted or moved away. A burst of
// events (a write in several parts, a rename after a write) is told once, when it
// has been quiet for a moment; what changed is for the caller to judge.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/signal_connection.h"

namespace penrook::shell {

class FileWatcher {
 public:
  explicit FileWatcher(std::function<void()> on_change) : on_change_(std::move(on_change)) {}
  ~FileWatcher() { stop(); }
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Watches `path` instead of what was watched before (nothing: watches nothing).
  void follow(const std::optional<std::string>& path);

 private:
  void stop();
  static void on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self);
  static gboolean on_quiet(gpointer self);

  std::function<void()> on_change_;
  std::optional<std::string> path_;
  GObjectPtr<GFileMonitor> monitor_;
  SignalConnection changed_;
  guint quiet_timer_ = 0;
};

}  // namespace penrook::shell
