#include "shell/app/gtk_shell.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/app/url_opener.h"
#include "core/base/app_info.h"
#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/bridge/app_uri.h"
#include "core/menu/menu_dispatch.h"
#include "core/menu/spelling.h"
#include "core/settings/ui_state.h"
#include "shell/app/rounded_backdrop.h"
#include "shell/bridge/bridge.h"
#include "shell/bridge/close_guard.h"
#include "shell/files/file_manager.h"
#include "shell/gobject/main_loop.h"
#include "shell/gobject/toplevel_window.h"
#include "shell/menu/editing_command.h"
#include "shell/menu/menu_bar.h"
#include "shell/webview/context_menu.h"
#include "shell/webview/page_strings.h"
#include "shell/webview/page_theme.h"
#include "shell/webview/remote_content.h"
#include "shell/webview/uri_scheme.h"

namespace penrook::shell {
namespace {

constexpr const char* kPageShownKey = "penrook-page-shown";

// The context menu's Add to Dictionary and Ignore, told to the page of the view.
void tell_spelling_choice(WebKitWebView* view, const char* choice) {
  deliver_event(view, "spelling-word", json::quote(choice));
}

// Only the app's own pages are shown, and a view shows only the one page it was
// created for: once that page is committed, every further navigation (a link, a
// reload, a changed location) is refused, so that nothing can throw its state away.
// Every request for a new window is refused.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool shown = g_object_get_data(G_OBJECT(view), kPageShownKey) != nullptr;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !shown && is_app_uri(uri))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED && is_app_uri(webkit_web_view_get_uri(view)))
    g_object_set_data(G_OBJECT(view), kPageShownKey, GINT_TO_POINTER(1));
}

// A page (or an automation session ending) asking to close its view closes its window;
// the request is the page's own, so it is not asked again about unsaved edits.
void on_close_request(WebKitWebView* view, gpointer) {
  confirm_close(view, false);
}

// The window manager's close button, Close Window and Ctrl+W: a page with unsaved
// edits is asked first.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer view) {
  return may_close(WEBKIT_WEB_VIEW(view), false) ? FALSE : TRUE;
}

void toggle_full_screen(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN))
    gtk_window_unfullscreen(window);
  else
    gtk_window_fullscreen(window);
}

}  // namespace

namespace {

// A streamed skill scan is background work: its threads run at a lower priority, so
// that the windows keep drawing and answering while it reads thousands of files. (On
// Linux a thread's nice value is its own.)
SkillScanOptions background_scan_options() {
  SkillScanOptions options;
  options.thread_start = [] { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); };
  return options;
}

std::unique_ptr<RecoveryStore> open_recovery_store() {
  auto folder = RecoveryStore::default_folder();
  if (!folder) return nullptr;
  return std::make_unique<RecoveryStore>(*folder);
}

}  // namespace

GtkShell::GtkShell(GtkApplication* app, PendingFile& pending, bool automation)
    : app_(app),
      automation_(automation),
      recovery_(open_recovery_store()),
      scans_(*this, background_scan_options()),
      background_(*this),
      commands_{*this, pending, &document_watch_, recovery_.get(), &scans_, &background_},
      file_watcher_([this] {
        if (auto change = document_watch_.look()) emit("file-changed", *change);
      }),
      folder_watcher_(
          [this](const std::string& dir) { emit("folder-changed", json::quote(dir)); }) {
  menubar_ = create_menu_bar(app_);
  context_ = adopt(webkit_web_context_new());
  register_app_scheme(context_.get());
  prepare_remote_content_filter();  // started before the application ran; kept for other callers
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    automation_started_ =
        SignalConnection(context_.get(), g_signal_connect(context_.get(), "automation-started",
                                                          G_CALLBACK(on_automation_started), this));
  }
  install_menu_actions(app_, MenuHandlers{
                                 [this](const std::string& id) { handle_menu_event(*this, id); },
                                 [this](StandardRole role) { run_standard_role(role); },
                             });
}

void GtkShell::run_standard_role(StandardRole role) {
  GtkWindow* active = gtk_application_get_active_window(app_);
  switch (role) {
    case StandardRole::kQuit:
      // Every page with unsaved edits is asked first; its answer quits.
      for (auto& [label, w] : windows_)
        if (!may_close(w.view, true)) return;
      g_application_quit(G_APPLICATION(app_));
      break;
    case StandardRole::kCloseWindow:
      if (active) gtk_window_close(active);
      break;
    case StandardRole::kToggleFullScreen:
      if (active) toggle_full_screen(active);
      break;
    default:
      WebKitWebView* view = active_web_view();
      if (const char* command = editing_command(role); command && view)
        webkit_web_view_execute_editing_command(view, command);
  }
}

WebKitWebView* GtkShell::create_web_view() {
  auto manager = adopt(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", manager.get(),
                                            "is-controlled-by-automation", automation_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings,
                                              automation_ || std::getenv("PENROOK_DEVTOOLS"));
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, std::getenv("PENROOK_CONSOLE") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close_request), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  const bool inspect = automation_ || std::getenv("PENROOK_DEVTOOLS");
  static const ContextMenuOptions kPlainMenu{false, tell_spelling_choice};
  static const ContextMenuOptions kInspectMenu{true, tell_spelling_choice};
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu),
                   const_cast<ContextMenuOptions*>(inspect ? &kInspectMenu : &kPlainMenu));
  block_remote_content(view);
  // No web view is a drop target: a dropped file opens nothing and never navigates.
  gtk_drag_dest_unset(GTK_WIDGET(view));
  return view;
}

Status GtkShell::create_window(const WindowSpec& spec) {
  if (has_window(spec.label))
    return Error{"a window labelled '" + std::string(spec.label) + "' already exists"};
  GtkWidget* widget = gtk_application_window_new(app_);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget),
                                          spec.label == window_label::kMain);
  if (spec.title) gtk_window_set_title(window, _(std::string(*spec.title).c_str()));
  gtk_window_set_default_size(window, spec.width, spec.height);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.framed);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_position(window, spec.centred ? GTK_WIN_POS_CENTER_ALWAYS : GTK_WIN_POS_CENTER);
  if (!spec.framed) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);

  WebKitWebView* view = create_web_view();
  // Settled afresh for every window, so that one opened later takes the look the editor
  // shows by then.
  const bool dark = page_starts_dark(load_ui_state(), read_desktop_theme());
  start_page_theme(view, dark);
  start_page_strings(view);
  // The content size: the minimum where one is given, the exact size for fixed windows.
  if (!spec.resizable)
    gtk_widget_set_size_request(GTK_WIDGET(view), spec.width, spec.height);
  else if (spec.min_width && spec.min_height)
    gtk_widget_set_size_request(GTK_WIDGET(view), *spec.min_width, *spec.min_height);
  if (!spec.framed) give_rounded_backdrop(window, view, dark);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  windows_[std::string(spec.label)] = Window{
      window,
      view,
      SignalConnection(window,
                       g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this)),
      SignalConnection(window,
                       g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), view)),
      attach_bridge(view, commands_),
  };

  // The page loads once the remote-content filter is there to guard it, or once it is
  // known that the page's own policy must guard it alone.
  std::shared_ptr<WebKitWebView> held(WEBKIT_WEB_VIEW(g_object_ref(view)),
                                      [](WebKitWebView* v) { g_object_unref(v); });
  auto load = [held, uri = std::string(kAppOrigin) + std::string(spec.page)] {
    block_remote_content(held.get());
    webkit_web_view_load_uri(held.get(), uri.c_str());
  };
  // The splash shows no document and never lifts the block: it loads at once, under the
  // no-network policy while the filter compiles, so that it paints for the whole of its
  // few seconds instead of after the compilation.
  if (spec.label == window_label::kSplash)
    load();
  else
    when_remote_content_filter_ready(load);
  if (spec.visible) {
    gtk_widget_show_all(widget);
    gtk_window_present(window);
  } else {
    gtk_widget_realize(widget);
  }
  return {};
}

void GtkShell::on_window_destroy(GtkWidget* widget, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  std::erase_if(shell->windows_, [shell, widget](const auto& entry) {
    if (GTK_WIDGET(entry.second.window) != widget) return false;
    // Only the settings page scans; its scan ends with its window.
    if (entry.first == window_label::kSettings) shell->scans_.cancel();
    return true;
  });
}

bool GtkShell::has_window(std::string_view label) {
  return windows_.contains(label);
}

Status GtkShell::show_window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return Error{"no window labelled '" + std::string(label) + "'"};
  gtk_widget_show_all(GTK_WIDGET(it->second.window));
  return {};
}

Status GtkShell::close_window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return Error{"no window labelled '" + std::string(label) + "'"};
  gtk_window_close(it->second.window);
  return {};
}

Status GtkShell::focus_window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return Error{"no window labelled '" + std::string(label) + "'"};
  GtkWidget* widget = GTK_WIDGET(it->second.window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // Focus leaves hidden and minimised windows as they are.
  if (!gtk_widget_get_visible(widget) ||
      (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)))
    return {};
  gtk_window_present(it->second.window);
  return {};
}

void GtkShell::emit(std::string_view event, const std::string& payload_json) {
  const std::string name(event);
  for (auto& [label, w] : windows_) deliver_event(w.view, name, payload_json);
}

Status GtkShell::install_menu_bar(const MenuBar& bar) {
  return shell::install_menu_bar(app_, menubar_.get(), bar);
}

void GtkShell::open_url(const std::string& url) {
  spawn_url_opener(url);
}

// GTK draws the menu bar, the file dialogs and the window frames in the theme's dark
// variant while the application prefers it. Where the desktop forces a theme (GTK_THEME),
// that theme stays. The views' grounds follow too, for the strips a resize uncovers
// before the pages repaint; the splash keeps the card it was made with.
void GtkShell::use_dark_theme(bool dark) {
  for (auto& [label, w] : windows_)
    if (label != window_label::kSplash) set_page_ground(w.view, dark);
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", static_cast<gboolean>(dark), nullptr);
}

void GtkShell::watch_file(const std::optional<std::string>& path) {
  file_watcher_.follow(path);
}

void GtkShell::watch_folder(const std::optional<std::string>& dir) {
  folder_watcher_.follow(dir);
}

void GtkShell::show_folder(const std::string& dir) {
  shell::show_folder_in_file_manager(dir);
}

void GtkShell::post_to_main(std::function<void()> task) {
  post_to_main_loop(std::move(task));
}

std::vector<std::string> GtkShell::spelling_languages() {
  return order_languages(find_dictionaries(dictionary_folders()), desktop_language());
}

// Every web view shares the one context, so the choice reaches the editor and the
// settings page alike, and pages made later.
void GtkShell::set_spell_checking(bool enabled, const std::string& language) {
  const bool on = enabled && !language.empty();
  if (on) {
    const char* languages[] = {language.c_str(), nullptr};
    webkit_web_context_set_spell_checking_languages(context_.get(), languages);
  }
  webkit_web_context_set_spell_checking_enabled(context_.get(), on);
}

WebKitWebView* GtkShell::active_web_view() {
  GtkWindow* active = gtk_application_get_active_window(app_);
  for (auto& [label, w] : windows_)
    if (w.window == active) return w.view;
  return nullptr;
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), std::string(kProductName).c_str());
  webkit_application_info_set_version(info.get(), 0, 0, 1);
  webkit_automation_session_set_application_info(session, info.get());
  static_cast<GtkShell*>(self)->automation_view_request_ = SignalConnection(
      session,
      g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view_request), self));
}

// WebDriver's first browsing context is the editor window's web view.
WebKitWebView* GtkShell::on_automation_view_request(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkShell*>(self)->automation_view();
}

WebKitWebView* GtkShell::automation_view() {
  auto it = windows_.find(window_label::kMain);
  if (it == windows_.end() || automation_view_given_) return nullptr;
  automation_view_given_ = true;
  return it->second.view;
}

}  // namespace penrook::shell
