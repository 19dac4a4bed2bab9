// Watches a folder and the folders below it for files made, renamed or deleted there by
// any program, so that what the open document says about the files it links to stays
// true. A burst of events (a checkout, a copy of many files) is told once, when it has
// been quiet for a moment. A new folder is watched from then on.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/signal_connection.h"

namespace penrook::shell {

class FolderWatcher {
 public:
  explicit FolderWatcher(std::function<void(const std::string&)> on_change)
      : on_change_(std::move(on_change)) {}
  ~FolderWatcher() { stop(); }
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Watches `dir` and its folders instead of what was watched before (nothing: watches
  // nothing).
  void follow(const std::optional<std::string>& dir);

 private:
  struct Monitor {
    GObjectPtr<GFileMonitor> monitor;
    SignalConnection changed;
  };

  void stop();
  void watch_tree();
  static void on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self);
  static gboolean on_quiet(gpointer self);

  std::function<void(const std::string&)> on_change_;
  std::optional<std::string> dir_;
  std::vector<Monitor> monitors_;
  bool folders_changed_ = false;
  guint quiet_timer_ = 0;
};

}  // namespace penrook::shell
