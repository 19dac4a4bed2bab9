// What the skills folder (~/.claude/skills) holds, entry by entry, whatever put it
// there: links made by this program, links whose target has gone, and skills
// installed by other means. Only read; nothing here changes the folder.
#pragma once

#include <string>
#include <vector>

namespace penrook {

enum class InstalledKind {
  kSkill,     // a symbolic link to a folder that holds a SKILL.md
  kDangling,  // a symbolic link whose target does not exist
  kNoSkill,   // a symbolic link to a folder without a SKILL.md, or to something else
  kFolder,    // a real folder (not a link), installed by other means
  kOther,     // anything else: a file, a device, ...
};

struct InstalledEntry {
  std::string name;  // the entry's name in the skills folder, its exact bytes
  InstalledKind kind;
  std::string target;  // a link's text as stored (bytes); empty for anything but a link

  bool operator==(const InstalledEntry&) const = default;
};

// Every entry of `folder` except "." and "..", sorted by name (byte order). A folder
// that is missing or cannot be listed gives an empty list.
std::vector<InstalledEntry> list_installed_skills(const std::string& folder);

// "skill", "dangling", "no-skill", "folder", "other".
const char* installed_kind_name(InstalledKind kind);

// Compact JSON: an array of {"name", "kind", "target", "path"} objects, where
// "path" is the entry's own path inside `folder`. Each text is in the escaped form
// of escape_bytes, so a name that is not UTF-8 is shown as what it is and comes back
// (to uninstall_skill with "escaped") as exactly its bytes.
std::string installed_to_json(const std::string& folder,
                              const std::vector<InstalledEntry>& entries);

}  // namespace penrook
