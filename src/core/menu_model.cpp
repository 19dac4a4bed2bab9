// The menu bar as data: five submenus in a fixed order, rebuilt whole on every change.
#include "app_info.h"
#include "menu.h"

namespace penrook {

namespace {

// The id is what handle_menu_event receives when the item is chosen. An id that menu_action does
// not know, and that lacks the recent prefix, is ignored there, so a new command must be added in
// both places.
MenuEntry command(std::string id, std::string label, std::string accelerator = {}) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::kCommand;
  e.id = std::move(id);
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  return e;
}

// The mark is fixed when the entry is built; to change it the whole bar is built again, as
// toggle_frontmatter does after flipping the setting.
MenuEntry check(std::string id, std::string label, bool checked) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::kCheck;
  e.id = std::move(id);
  e.label = std::move(label);
  e.checked = checked;
  return e;
}

// Standard items carry the shortcut text that the desktop uses for the role, so the
// shell can show it beside the label.
MenuEntry standard(StandardRole role, std::string label, std::string accelerator) {
  // No id is set, because the shell acts on the role by itself.
  MenuEntry e;
  e.kind = MenuEntry::Kind::kStandard;
  e.role = role;
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  return e;
}

// The other members keep their defaults, which mean nothing for this kind; the role, for one,
// still reads kQuit.
MenuEntry separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::kSeparator;
  return e;
}

// The desktop has no roles to hide the application, hide the others or show all, so
// the application menu goes straight from Settings… to Quit.
Submenu application_menu() {
  return {std::string(kProductName),
          {
              command("about", "About PenRook"),
              separator(),
              command("settings", "Settings\u2026", "CmdOrCtrl+,"),
              separator(),
              standard(StandardRole::kQuit, "Quit PenRook", "CmdOrCtrl+Q"),
          }};
}

// The only submenu that depends on the recent list. Open Recent is one nested entry here, whatever
// its length: three paths give it five entries of its own, an empty list a single disabled one.
Submenu file_menu(const std::vector<std::string>& recent) {
  return {"File",
          {
              command("new", "New", "CmdOrCtrl+N"),
              command("open", "Open\u2026", "CmdOrCtrl+O"),
              build_open_recent(recent),
              separator(),
              command("save", "Save", "CmdOrCtrl+S"),
              command("save_as", "Save As\u2026", "CmdOrCtrl+Shift+S"),
              command("save_pdf", "Save as PDF\u2026", "CmdOrCtrl+Shift+P"),
              separator(),
              command("print", "Print\u2026", "CmdOrCtrl+P"),
              separator(),
              standard(StandardRole::kCloseWindow, "Close Window", "CmdOrCtrl+W"),
          }};
}

// Undo to Select All are roles handled by the shell, while Find and Replace are commands that
// travel through the dispatcher.
Submenu edit_menu() {
  return {"Edit",
          {
              standard(StandardRole::kUndo, "Undo", "CmdOrCtrl+Z"),
              standard(StandardRole::kRedo, "Redo", "CmdOrCtrl+Shift+Z"),
              separator(),
              standard(StandardRole::kCut, "Cut", "CmdOrCtrl+X"),
              standard(StandardRole::kCopy, "Copy", "CmdOrCtrl+C"),
              standard(StandardRole::kPaste, "Paste", "CmdOrCtrl+V"),
              standard(StandardRole::kSelectAll, "Select All", "CmdOrCtrl+A"),
              separator(),
              command("find", "Find\u2026", "CmdOrCtrl+F"),
              command("replace", "Find and Replace\u2026", "CmdOrCtrl+R"),
          }};
}

// The check mark comes from the argument, not from the settings, so callers must pass the value
// they have just stored.
Submenu view_menu(bool show_frontmatter) {
  return {"View",
          {
              check("toggle_fm", "Show Skill Details", show_frontmatter),
              separator(),
              standard(StandardRole::kToggleFullScreen, "Toggle Full Screen", "F11"),
          }};
}

// About has a different id here than in the application menu, so menu_action has to know both.
Submenu help_menu() {
  return {"Help",
          {
              command("help_about", "About PenRook"),
              command("website", std::string(kWebsiteLabel)),
          }};
}

}  // namespace

MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter) {
  MenuBar bar;
  // Matches the five pushes below, whose order is the order in the bar.
  bar.submenus.reserve(5);
  bar.submenus.push_back(application_menu());
  bar.submenus.push_back(file_menu(recent));
  bar.submenus.push_back(edit_menu());
  bar.submenus.push_back(view_menu(show_frontmatter));
  bar.submenus.push_back(help_menu());
  return bar;
}

Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter) {
  // The shell's status is passed on unchanged; on failure the earlier bar stays installed, even if
  // the caller has already saved new settings.
  return shell.install_menu_bar(build_menu_model(recent, show_frontmatter));
}

}  // namespace penrook
