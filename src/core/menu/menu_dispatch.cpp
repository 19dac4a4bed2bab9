// Menu actions report nothing to the user: every failure is dropped where it happens
// and the remaining steps still run.
#include "core/menu/menu_dispatch.h"

#include <algorithm>
#include <string_view>

#include "core/base/app_info.h"
#include "core/base/json_text.h"
#include "core/menu/menu_ids.h"
#include "core/menu/menu_model.h"
#include "core/menu/spelling.h"
#include "core/platform/shell.h"
#include "core/platform/window_spec.h"
#include "core/settings/settings.h"
#include "core/settings/ui_state.h"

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

// The choices kept in the state file are flipped there, and the bar shows (and the
// engine or the page gets) the new value even when it could not be stored.
void rebuild_with(Shell& shell, const UiState& state) {
  const Settings settings = load_settings();
  (void)build_menu(shell, settings.recent, settings.show_frontmatter, state);
}

void toggle_outline(Shell& shell) {
  UiState state = load_ui_state();
  state.show_outline = !state.show_outline.value_or(false);
  (void)save_ui_state(state);
  rebuild_with(shell, state);
  shell.emit("set_outline", *state.show_outline ? "true" : "false");
}

void toggle_spell_check(Shell& shell) {
  UiState state = load_ui_state();
  state.spell_check = !state.spell_check.value_or(true);
  (void)save_ui_state(state);
  rebuild_with(shell, state);
  apply_spelling(shell, state);
}

// Only an installed dictionary can be chosen; the bar never offers another.
void choose_spell_language(Shell& shell, std::string_view code) {
  const auto installed = shell.spelling_languages();
  if (std::find(installed.begin(), installed.end(), code) == installed.end()) return;
  UiState state = load_ui_state();
  state.spell_language = std::string(code);
  (void)save_ui_state(state);
  rebuild_with(shell, state);
  apply_spelling(shell, state);
  // The editor leaves text of other scripts than the language's out of the check.
  shell.emit("spelling-language", json::quote(code));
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
  if (id.starts_with(kSpellLanguageIdPrefix)) {
    choose_spell_language(shell, std::string_view(id).substr(kSpellLanguageIdPrefix.size()));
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
    case MenuAction::kToggleOutline:
      toggle_outline(shell);
      break;
    case MenuAction::kSpellCheck:
      toggle_spell_check(shell);
      break;
    case MenuAction::kClearRecent:
      clear_recent(shell);
      break;
  }
}

}  // namespace penrook
