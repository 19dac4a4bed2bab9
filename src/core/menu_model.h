// The menu bar as plain data: built by the core, turned into a native bar by the
// shell. Every rebuild produces a whole new bar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/menu_ids.h"
#include "core/result.h"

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
  static MenuEntry check(MenuCommand command, std::string label, bool checked);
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

// The whole bar for this recent list and View check mark: five submenus in a fixed order.
MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter);

// Builds the bar and installs it through the shell, replacing the previous one.
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter);

}  // namespace penrook
