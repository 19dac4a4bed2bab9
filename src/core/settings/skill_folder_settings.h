// Where PenRook installs skills besides the built-in folders: the project skills folders
// the user added, which folders one click installs into, and the listing budget that
// the context cost line measures against. A small record of its own beside
// settings.json, so that the settings file keeps its exact text form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

// The characters of name and description that one agent lists before it cuts
// descriptions short.
inline constexpr std::uint32_t kDefaultListingBudget = 8000;

struct SkillFolderSettings {
  std::vector<std::string> projects;  // absolute folder paths, in the order added
  // The folder ids that Install on a card installs into ("claude", "agents" or a
  // project folder's path).
  std::vector<std::string> defaults{"claude", "agents"};
  std::uint32_t listing_budget = kDefaultListingBudget;

  bool operator==(const SkillFolderSettings&) const = default;
};

// skill_folders.json in the folder of settings.json.
Result<std::filesystem::path> skill_folder_settings_path();

// Never fails: a missing or damaged file gives the defaults; a field of the wrong form
// keeps its default alone.
SkillFolderSettings load_skill_folder_settings();

// Creates the settings folder as needed and replaces the file whole.
Status save_skill_folder_settings(const SkillFolderSettings& settings);

SkillFolderSettings parse_skill_folder_settings(std::string_view json_text);

// {"projects":[...],"defaults":[...],"listing_budget":8000}
std::string skill_folder_settings_to_json(const SkillFolderSettings& settings);

}  // namespace penrook
