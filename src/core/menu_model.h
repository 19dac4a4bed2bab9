// The menu bar as plain data: built by the core, turned into a native bar by the
// shell. Every rebuild produces a whole new bar.
#pragma once

#include <string>
#include <vector>

namespace penrook {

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
  Kind kind = Kind::kCommand;
  std::string id;           // command and check items
  std::string label;        // every kind but the separator
  bool enabled = true;      // command and check items
  bool checked = false;     // check items
  std::string accelerator;  // accelerator text such as "CmdOrCtrl+Shift+S"; empty: none
  StandardRole role = StandardRole::kQuit;  // standard items
  std::vector<MenuEntry> entries;           // nested submenu
};

struct Submenu {
  std::string title;
  std::vector<MenuEntry> entries;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

}  // namespace penrook
