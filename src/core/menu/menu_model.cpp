// The menu bar as data, rebuilt whole on every change.
#include "core/menu/menu_model.h"

#include "core/base/app_info.h"
#include "core/base/translation.h"
#include "core/menu/open_recent.h"
#include "core/menu/spelling.h"
#include "core/platform/shell.h"
#include "core/settings/ui_state.h"

namespace penrook {

// The id is copied because the entry owns its text while callers may pass a temporary, such as the
// prefix joined to a path for Open Recent.
MenuEntry MenuEntry::command(std::string_view id, std::string label, std::string accelerator) {
  // Designated initializers must follow the order in which MenuEntry declares its members, so
  // reordering the struct means reordering these factories too. Members left out keep their
  // declared defaults, which is why an item starts enabled.
  return {.kind = Kind::kCommand,
          .id = std::string(id),
          .label = std::move(label),
          .accelerator = std::move(accelerator)};
}

// The parameter hides the function's name inside the body, hence the qualified call. menu_id
// returns a string_view, which selects the overload above instead of calling this one again.
MenuEntry MenuEntry::command(MenuCommand command, std::string label, std::string accelerator) {
  return MenuEntry::command(menu_id(command), std::move(label), std::move(accelerator));
}

// The flag is only what the bar draws. A choice does not read it back: the dispatcher flips the
// stored value and rebuilds the bar from that.
MenuEntry MenuEntry::check(MenuCommand command, std::string label, bool checked,
                           std::string accelerator) {
  return {.kind = Kind::kCheck,
          .id = std::string(menu_id(command)),
          .label = std::move(label),
          .checked = checked,
          .accelerator = std::move(accelerator)};
}

// Serves ids put together at run time, which have no MenuCommand, such as those of the spelling
// languages.
MenuEntry MenuEntry::check(std::string_view id, std::string label, bool checked) {
  return {
      .kind = Kind::kCheck, .id = std::string(id), .label = std::move(label), .checked = checked};
}

// The id stays empty because the role identifies the item. Entries of other kinds hold the default
// role kQuit, so a role means something only when the kind is kStandard.
MenuEntry MenuEntry::standard(StandardRole role, std::string label, std::string accelerator) {
  return {.kind = Kind::kStandard,
          .label = std::move(label),
          .accelerator = std::move(accelerator),
          .role = role};
}

MenuEntry MenuEntry::separator() {
  return {.kind = Kind::kSeparator};
}

MenuEntry MenuEntry::submenu(std::string label, std::vector<MenuEntry> entries) {
  return {.kind = Kind::kSubmenu, .label = std::move(label), .entries = std::move(entries)};
}

namespace {

using Entry = MenuEntry;

// The desktop has no roles to hide the application, hide the others or show all, so
// the application menu goes straight from Settings… to Quit.
Submenu application_menu() {
  return {std::string(kProductName),
          {
              Entry::command(MenuCommand::kAbout, _("About PenRook")),
              Entry::separator(),
              Entry::command(MenuCommand::kSettings, _("Settings\u2026"), "CmdOrCtrl+,"),
              Entry::separator(),
              Entry::standard(StandardRole::kQuit, _("Quit PenRook"), "CmdOrCtrl+Q"),
          }};
}

// The recent list affects the Open Recent submenu alone; the other entries are fixed. Export has
// no shortcut, so its accelerator stays empty.
Submenu file_menu(const std::vector<std::string>& recent) {
  return {C_("menu", "File"),
          {
              Entry::command(MenuCommand::kNew, _("New"), "CmdOrCtrl+N"),
              Entry::command(MenuCommand::kNewSkill, _("New Skill\u2026"), "CmdOrCtrl+Shift+N"),
              Entry::command(MenuCommand::kOpen, _("Open\u2026"), "CmdOrCtrl+O"),
              build_open_recent(recent),
              Entry::separator(),
              Entry::command(MenuCommand::kSave, _("Save"), "CmdOrCtrl+S"),
              Entry::command(MenuCommand::kSaveAs, _("Save As\u2026"), "CmdOrCtrl+Shift+S"),
              Entry::command(MenuCommand::kSavePdf, _("Save as PDF\u2026"), "CmdOrCtrl+Shift+P"),
              Entry::command(MenuCommand::kExportZip, _("Export Skill as ZIP\u2026")),
              Entry::separator(),
              Entry::command(MenuCommand::kPrint, _("Print\u2026"), "CmdOrCtrl+P"),
              Entry::separator(),
              Entry::standard(StandardRole::kCloseWindow, _("Close Window"), "CmdOrCtrl+W"),
          }};
}

// Spelling: the check as you type, and the language to check in (one check mark, on
// the chosen dictionary).
MenuEntry spelling_menu(const MenuChoices& choices) {
  std::vector<MenuEntry> languages;
  for (const std::string& code : choices.languages) {
    // For "en_GB" the id is "spell_lang::en_GB"; the dispatcher cuts the prefix off again and
    // looks the rest up among the installed dictionaries, so the code must follow it unchanged.
    languages.push_back(Entry::check(std::string(kSpellLanguageIdPrefix) + code,
                                     language_label(code), code == choices.language));
  }
  // An empty list would leave a submenu with nothing in it. The placeholder's id lacks the "::" of
  // the language prefix, so it can't be mistaken for a language code.
  if (languages.empty()) {
    MenuEntry none = Entry::command(kNoSpellLanguageId, _("No Dictionaries Installed"));
    none.enabled = false;
    languages.push_back(std::move(none));
  }
  return Entry::submenu(_("Spelling"),
                        {
                            Entry::check(MenuCommand::kSpellCheck, _("Check Spelling While Typing"),
                                         choices.spell_check),
                            Entry::separator(),
                            Entry::submenu(_("Language"), std::move(languages)),
                        });
}

Submenu edit_menu(const MenuChoices& choices) {
  return {C_("menu", "Edit"),
          {
              Entry::standard(StandardRole::kUndo, _("Undo"), "CmdOrCtrl+Z"),
              Entry::standard(StandardRole::kRedo, _("Redo"), "CmdOrCtrl+Shift+Z"),
              Entry::separator(),
              Entry::standard(StandardRole::kCut, _("Cut"), "CmdOrCtrl+X"),
              Entry::standard(StandardRole::kCopy, _("Copy"), "CmdOrCtrl+C"),
              Entry::standard(StandardRole::kPaste, _("Paste"), "CmdOrCtrl+V"),
              Entry::standard(StandardRole::kSelectAll, _("Select All"), "CmdOrCtrl+A"),
              Entry::separator(),
              Entry::command(MenuCommand::kFind, _("Find\u2026"), "CmdOrCtrl+F"),
              Entry::command(MenuCommand::kReplace, _("Find and Replace\u2026"), "CmdOrCtrl+R"),
              Entry::separator(),
              spelling_menu(choices),
          }};
}

// The two check marks come from different stores: the skill details from the settings, the outline
// from the state file through MenuChoices.
Submenu view_menu(bool show_frontmatter, const MenuChoices& choices) {
  return {
      C_("menu", "View"),
      {
          Entry::check(MenuCommand::kToggleFrontmatter, _("Show Skill Details"), show_frontmatter),
          Entry::check(MenuCommand::kToggleOutline, _("Show Outline"), choices.show_outline,
                       "CmdOrCtrl+Shift+O"),
          Entry::separator(),
          Entry::standard(StandardRole::kToggleFullScreen, _("Toggle Full Screen"), "F11"),
      }};
}

// This About entry has its own id beside the application menu's, and the id table leads both to
// the same window. The website label is handed on by data() alone, without its length, so it has
// to be null-terminated.
Submenu help_menu() {
  return {C_("menu", "Help"),
          {
              Entry::command(MenuCommand::kHelpAbout, _("About PenRook")),
              Entry::command(MenuCommand::kWebsite, _(kWebsiteLabel.data())),
          }};
}

}  // namespace

// The defaults for unset values must agree with those in the dispatcher's toggles and in
// apply_spelling. With spell_check unset the item is drawn checked, and the first choice then
// stores false; a different default here would make that first choice appear to do nothing.
MenuChoices MenuChoices::from(const UiState& state, std::vector<std::string> languages) {
  MenuChoices choices;
  choices.spell_check = state.spell_check.value_or(true);
  // This has to run before the list is moved from on the next line, or the stored choice would be
  // searched for in an emptied list.
  choices.language = chosen_language(state.spell_language, languages);
  choices.languages = std::move(languages);
  choices.show_outline = state.show_outline.value_or(false);
  return choices;
}

// Works from its arguments and never touches the shell or the stored files, so the caller decides
// which values are shown. The order of the calls below is the order of the submenus in the bar.
MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter,
                         const MenuChoices& choices) {
  MenuBar bar;
  bar.submenus.reserve(5);
  bar.submenus.push_back(application_menu());
  bar.submenus.push_back(file_menu(recent));
  bar.submenus.push_back(edit_menu(choices));
  bar.submenus.push_back(view_menu(show_frontmatter, choices));
  bar.submenus.push_back(help_menu());
  return bar;
}

// Reads the state file afresh, which suits callers that changed only the settings. A caller that
// has just changed the state should pass it to the other overload, since a failed save would bring
// the old value back here.
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter) {
  return build_menu(shell, recent, show_frontmatter, load_ui_state());
}

Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter,
                  const UiState& state) {
  // The installed languages are asked for on each build, and the check mark follows the same
  // chosen_language rule as apply_spelling, so the bar and the engine agree on the language.
  return shell.install_menu_bar(build_menu_model(
      recent, show_frontmatter, MenuChoices::from(state, shell.spelling_languages())));
}

}  // namespace penrook
