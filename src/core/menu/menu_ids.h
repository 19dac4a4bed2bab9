// The ids of the menu bar's command and check items, in one table for the model that
// builds the bar, the dispatcher that acts on a choice and the editor page, whose
// router handles the page's share by the same ids.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace penrook {

// The fixed command and check items of the bar.
enum class MenuCommand {
  kNew,
  kNewSkill,
  kOpen,
  kSave,
  kSaveAs,
  kSavePdf,
  kExportZip,
  kPrint,
  kFind,
  kReplace,
  kAbout,
  kHelpAbout,
  kSettings,
  kWebsite,
  kToggleFrontmatter,
  kToggleOutline,
  kSpellCheck,
  kClearRecent,
};

// What a choice leads to.
enum class MenuAction {
  kPage,  // the editor page acts; the native side only announces the choice
  kAboutWindow,
  kSettingsWindow,
  kWebsite,
  kToggleFrontmatter,
  kToggleOutline,
  kSpellCheck,
  kClearRecent,
};

struct MenuId {
  MenuCommand command;
  std::string_view id;
  MenuAction action;
};

// In the order of MenuCommand.
inline constexpr std::array<MenuId, 18> kMenuIds{{
    {MenuCommand::kNew, "new", MenuAction::kPage},
    {MenuCommand::kNewSkill, "new_skill", MenuAction::kPage},
    {MenuCommand::kOpen, "open", MenuAction::kPage},
    {MenuCommand::kSave, "save", MenuAction::kPage},
    {MenuCommand::kSaveAs, "save_as", MenuAction::kPage},
    {MenuCommand::kSavePdf, "save_pdf", MenuAction::kPage},
    {MenuCommand::kExportZip, "export_zip", MenuAction::kPage},
    {MenuCommand::kPrint, "print", MenuAction::kPage},
    {MenuCommand::kFind, "find", MenuAction::kPage},
    {MenuCommand::kReplace, "replace", MenuAction::kPage},
    {MenuCommand::kAbout, "about", MenuAction::kAboutWindow},
    {MenuCommand::kHelpAbout, "help_about", MenuAction::kAboutWindow},
    {MenuCommand::kSettings, "settings", MenuAction::kSettingsWindow},
    {MenuCommand::kWebsite, "website", MenuAction::kWebsite},
    {MenuCommand::kToggleFrontmatter, "toggle_fm", MenuAction::kToggleFrontmatter},
    {MenuCommand::kToggleOutline, "toggle_outline", MenuAction::kToggleOutline},
    {MenuCommand::kSpellCheck, "spell_check", MenuAction::kSpellCheck},
    {MenuCommand::kClearRecent, "clear_recent", MenuAction::kClearRecent},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kMenuIds.size(); ++i)
        if (kMenuIds[i].command != static_cast<MenuCommand>(i)) return false;
      return static_cast<std::size_t>(MenuCommand::kClearRecent) + 1 == kMenuIds.size();
    }(),
    "kMenuIds holds one row for each MenuCommand, in order");

constexpr std::string_view menu_id(MenuCommand command) {
  return kMenuIds[static_cast<std::size_t>(command)].id;
}

// The action of a fixed id; nothing for any other text.
constexpr std::optional<MenuAction> menu_action(std::string_view id) {
  for (const MenuId& entry : kMenuIds)
    if (entry.id == id) return entry.action;
  return std::nullopt;
}

// The disabled placeholder of an empty Open Recent: never chosen, so never handled.
inline constexpr std::string_view kNoRecentId = "recent_none";

// A language of Edit → Spelling → Language is this prefix followed by its dictionary
// code; the placeholder stands in the submenu while no dictionary is installed.
inline constexpr std::string_view kSpellLanguageIdPrefix = "spell_lang::";
inline constexpr std::string_view kNoSpellLanguageId = "spell_lang_none";

// An Open Recent entry's id is this prefix followed by the path, unchanged; the
// dispatcher handles those entries by the prefix.
inline constexpr std::string_view kRecentIdPrefix = "recent::";

}  // namespace penrook
