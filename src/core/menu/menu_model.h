// The menu bar as plain data: built by the core, turned into a native bar by the
// shell. Every rebuild produces a whole new bar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/menu/menu_ids.h"

namespace penrook {

class Shell;

// Platform actions that the shell performs itself; they never reach the dispatcher.
enum class StandardRole {
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kToggleFullScreen,
};

struct MenuEntry {
  enum class Kind { kCommand, kCheck, kStandard, kSeparator, kSubmenu };
  // Every member has a default, so the factories below name only what their kind uses.
  Kind kind = Kind::kCommand;
  std::string id = {};           // command and check items
  std::string label = {};        // every kind but the separator
  bool enabled = true;           // command and check items
  bool checked = false;          // check items
  std::string accelerator = {};  // accelerator text such as "CmdOrCtrl+Shift+S"; empty: none
  StandardRole role = StandardRole::kQuit;  // standard items
  std::vector<MenuEntry> entries = {};      // nested submenu

  static MenuEntry command(std::string_view id, std::string label, std::string accelerator = {});
  static MenuEntry command(MenuCommand command, std::string label, std::string accelerator = {});
  static MenuEntry check(MenuCommand command, std::string label, bool checked,
                         std::string accelerator = {});
  static MenuEntry check(std::string_view id, std::string label, bool checked);
  // Standard items carry the shortcut text that the desktop uses for the role, so the
  // shell can show it beside the label.
  static MenuEntry standard(StandardRole role, std::string label, std::string accelerator);
  static MenuEntry separator();
  static MenuEntry submenu(std::string label, std::vector<MenuEntry> entries);
};

struct Submenu {
  std::string title;
  std::vector<MenuEntry> entries;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

struct UiState;

// The choices that the bar shows beside the settings' ones, from the state file and
// the installed dictionaries.
struct MenuChoices {
  bool spell_check = true;
  std::vector<std::string> languages;  // installed dictionaries, in menu order
  std::string language;                // the chosen one; "" with none installed
  bool show_outline = false;

  // The choices as `state` holds them, with these dictionaries installed.
  static MenuChoices from(const UiState& state, std::vector<std::string> languages);
};

// The whole bar for this recent list and View check mark: five submenus in a fixed order.
MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter,
                         const MenuChoices& choices = {});

// Builds the bar and installs it through the shell, replacing the previous one. The
// other choices are read from the state file, unless given.
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter);
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter,
                  const UiState& state);

}  // namespace penrook
