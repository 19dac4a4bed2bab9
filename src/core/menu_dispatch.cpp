// Menu actions report nothing to the user: every failure is dropped where it happens
// and the remaining steps still run.
#include "core/menu_dispatch.h"

#include <string_view>

#include "core/app_info.h"
#include "core/menu_ids.h"
#include "core/menu_model.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/strict_json.h"
#include "core/window_spec.h"

namespace penrook {

namespace {

// The About and settings windows exist at most once: a second choice brings the open
// one forward.
void show_single_window(Shell& shell, const WindowSpec& spec) {
  if (shell.has_window(spec.label))
    (void)shell.focus_window(spec.label);
  else
    (void)shell.create_window(spec);
}

void toggle_frontmatter(Shell& shell) {
  Settings settings = load_settings();
  settings.show_frontmatter = !settings.show_frontmatter;
  (void)save_settings(settings);
  (void)build_menu(shell, settings.recent, settings.show_frontmatter);
  shell.emit("set_frontmatter", settings.show_frontmatter ? "true" : "false");
}

void clear_recent(Shell& shell) {
  Settings settings = load_settings();
  settings.recent.clear();
  (void)save_settings(settings);
  (void)build_menu(shell, settings.recent, settings.show_frontmatter);
}

}  // namespace

void handle_menu_event(Shell& shell, const std::string& id) {
  if (id.starts_with(kRecentIdPrefix)) {
    // The path is the rest of the id exactly as stored; the page decides whether it opens.
    shell.emit("open-file", json::quote(std::string_view(id).substr(kRecentIdPrefix.size())));
    return;
  }
  const auto action = menu_action(id);
  if (!action) return;
  switch (*action) {
    case MenuAction::kPage:
      shell.emit("menu", json::quote(id));
      break;
    case MenuAction::kAboutWindow:
      show_single_window(shell, kAboutWindow);
      break;
    case MenuAction::kSettingsWindow:
      show_single_window(shell, kSettingsWindow);
      break;
    case MenuAction::kWebsite:
      shell.open_url(std::string(kWebsiteUrl));
      break;
    case MenuAction::kToggleFrontmatter:
      toggle_frontmatter(shell);
      break;
    case MenuAction::kClearRecent:
      clear_recent(shell);
      break;
  }
}

}  // namespace penrook
