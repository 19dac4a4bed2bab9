// The GTK implementation of the core's Shell: windows with web views, events to
// pages, the menu bar and the main-thread queue.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/pending_file.h"
#include "core/bridge/commands.h"
#include "core/files/document_watch.h"
#include "core/files/recovery_store.h"
#include "core/menu/menu_model.h"
#include "core/platform/shell.h"
#include "core/skills/skill_scan_job.h"
#include "shell/files/file_watcher.h"
#include "shell/files/folder_watcher.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/signal_connection.h"

namespace penrook::shell {

class GtkShell final : public Shell {
 public:
  GtkShell(GtkApplication* app, PendingFile& pending, bool automation);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  void emit(std::string_view event, const std::string& payload_json) override;
  bool has_window(std::string_view label) override;
  Status create_window(const WindowSpec& spec) override;
  Status show_window(std::string_view label) override;
  Status close_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status install_menu_bar(const MenuBar& bar) override;
  void open_url(const std::string& url) override;
  void show_folder(const std::string& dir) override;
  void use_dark_theme(bool dark) override;
  void watch_file(const std::optional<std::string>& path) override;
  void watch_folder(const std::optional<std::string>& dir) override;
  void post_to_main(std::function<void()> task) override;
  std::vector<std::string> spelling_languages() override;
  void set_spell_checking(bool enabled, const std::string& language) override;

 private:
  // A window of the program, owned by GTK and destroyed when closed; the shell's
  // handlers on it and on its web view go with its entry.
  struct Window {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    SignalConnection destroyed;
    SignalConnection delete_asked;
    SignalConnection bridge;
  };

  WebKitWebView* create_web_view();
  void run_standard_role(StandardRole role);
  // The web view of the focused window of the application, if any.
  WebKitWebView* active_web_view();
  // The web view handed to a WebDriver session as its first browsing context.
  WebKitWebView* automation_view();
  static void on_window_destroy(GtkWidget* widget, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_view_request(WebKitAutomationSession*, gpointer self);

  GtkApplication* app_;
  bool automation_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<GMenu> menubar_;
  DocumentWatch document_watch_;
  // Nothing when no folder for recovery copies can be found (no home folder).
  std::unique_ptr<RecoveryStore> recovery_;
  SkillScans scans_;
  BackgroundCommands background_;
  CommandContext commands_;
  FileWatcher file_watcher_;
  FolderWatcher folder_watcher_;
  // Declared after what their handlers use, so that they are disconnected first.
  std::map<std::string, Window, std::less<>> windows_;
  SignalConnection automation_started_;
  SignalConnection automation_view_request_;
  bool automation_view_given_ = false;
};

}  // namespace penrook::shell
