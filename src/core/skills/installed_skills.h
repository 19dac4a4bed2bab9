// What the skills folders hold, entry by entry, whatever put it there: links made by
// this program, links whose target has gone, and skills installed by other means.
// Only read; nothing here changes a folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/skills/skill_folders.h"

namespace penrook {

enum class InstalledKind {
  kSkill,     // a symbolic link to a folder that holds a SKILL.md
  kDangling,  // a symbolic link whose target does not exist (or a loop of links)
  kNoSkill,   // a symbolic link to a folder without a SKILL.md, or to something else
  kFolder,    // a real folder (not a link), installed by other means (a copy)
  kOther,     // anything else: a file, a device, ...
};

struct InstalledEntry {
  std::string name;  // the entry's name in the skills folder, its exact bytes
  InstalledKind kind = InstalledKind::kOther;
  std::string target;  // a link's text as stored (bytes); empty for anything but a link
  // For a skill (a link to one, or a copy): the folder it leads to, every link
  // resolved, and its SKILL.md's frontmatter name and description.
  std::string real;
  std::optional<std::string> skill_name;
  std::string description;

  bool operator==(const InstalledEntry&) const = default;
};

// The folder (reached through links) holds a regular SKILL.md, any letter case.
bool holds_skill_file(const std::string& folder);

// Every entry of `folder` except "." and "..", sorted by name (byte order). A folder
// that is missing or cannot be listed gives an empty list.
std::vector<InstalledEntry> list_installed_skills(const std::string& folder);

// The name that agents know an entry's skill by: its frontmatter name, else the name
// of the folder it leads to; nothing for an entry that is no skill.
std::optional<std::string> agent_skill_name(const InstalledEntry& entry);

// "skill", "dangling", "no-skill", "folder", "other".
const char* installed_kind_name(InstalledKind kind);

// One skills folder's path and its entries.
struct FolderEntries {
  std::string folder;
  std::vector<InstalledEntry> entries;
};

// Compact JSON: an array of {"name", "kind", "target", "path", "real", "skill_name",
// "description", "same_name"} objects, where "path" is the entry's own path inside
// `folder` and "same_name" lists the paths of other entries, of any of `everywhere`,
// whose skill has the same name (agent_skill_name) and another real folder. Names,
// targets and paths are in the escaped form of escape_bytes, so a name that is not
// UTF-8 is shown as what it is and comes back (to uninstall_skill with "escaped") as
// exactly its bytes.
std::string installed_to_json(const std::string& folder, const std::vector<InstalledEntry>& entries,
                              const std::vector<FolderEntries>& everywhere = {});

}  // namespace penrook
