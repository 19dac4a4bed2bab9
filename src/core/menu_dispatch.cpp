// What a choice in the menu bar does. Menu actions report nothing to the user: every
// failure is dropped where it happens and the remaining steps still run.
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app_info.h"
#include "menu.h"
#include "settings.h"
#include "window_spec.h"

namespace penrook {

namespace {

// Document and editing commands: the editor page acts on them, the native side only
// announces the choice.
constexpr std::array<std::string_view, 8> kPageCommands{"new",      "open",  "save", "save_as",
                                                        "save_pdf", "print", "find", "replace"};

std::string json_string(std::string_view text) {
  // Replacing invalid UTF-8 keeps the encoder from throwing on an id the shell made up.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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
  for (std::string_view command : kPageCommands) {
    if (id == command) {
      shell.emit("menu", json_string(id));
      return;
    }
  }
  if (id == "about" || id == "help_about") {
    show_single_window(shell, kAboutWindow);
  } else if (id == "settings") {
    show_single_window(shell, kSettingsWindow);
  } else if (id == "website") {
    shell.open_url(std::string(kWebsiteUrl));
  } else if (id == "toggle_fm") {
    toggle_frontmatter(shell);
  } else if (id == "clear_recent") {
    clear_recent(shell);
  } else if (id.starts_with(kRecentIdPrefix)) {
    // The path is the rest of the id exactly as stored; the page decides whether it opens.
    shell.emit("open-file", json_string(std::string_view(id).substr(kRecentIdPrefix.size())));
  }
}

}  // namespace penrook
