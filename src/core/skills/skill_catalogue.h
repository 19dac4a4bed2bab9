// The skill catalogue: finds the skills below the user's source folders and
// installs or removes a skill as a symbolic link in ~/.claude/skills.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/read_link.h"
#include "core/base/result.h"

namespace penrook {

struct SkillInfo {
  std::string name, description, dir;
  bool installed = false;

  bool operator==(const SkillInfo&) const = default;
};

// Walks each root in turn, down to 12 folder levels below it, and returns one
// record per SKILL.md found (the name compared without regard to ASCII case; regular
// files only), sorted stably by the lower-case form of the name. Never enters ".git"
// or "node_modules" and never follows a symbolic link below a root. Never fails:
// whatever cannot be listed or read contributes nothing. There is no removal of
// duplicates, so a root listed twice yields each of its skills twice.
std::vector<SkillInfo> scan_skills(const std::vector<std::string>& roots);

// install_skill_into (skill_install.h) for ~/.claude/skills: links `name` there to the
// skill folder `dir` (absolute, holding a SKILL.md), replacing a link that leads
// elsewhere only when `replace` is set.
Status install_skill(const std::string& dir, const std::string& name, bool replace = false);

// The refusal of install_skill for a link of `name` that leads to `target`:
// "'<name>' in ~/.claude/skills already links to <target> — not replacing it."
std::string held_elsewhere_text(std::string_view name, std::string_view target);

// True when `a` and `b` both resolve to the same existing file system object.
bool same_canonical_path(const std::string& a, const std::string& b);

// True for "SKILL.md" with its ASCII letters in any case.
bool is_skill_file_name(const char* name);

// uninstall_skill_from for ~/.claude/skills: removes the link `name` when it leads to
// a skill folder or nowhere.
Status uninstall_skill(const std::string& name);

// Compact JSON text: an array of {"name", "description", "dir", "installed"} objects
// with the keys in that order.
std::string skills_to_json(const std::vector<SkillInfo>& skills);

// .claude/skills in the home folder (home_folder()). Fails when there is no absolute
// home folder, or its name is not valid UTF-8: a relative skills folder would land
// below whatever folder the program was started in.
Result<std::string> skills_folder();

// A valid skill name is not empty and holds neither "/" nor "..".
bool is_valid_skill_name(const std::string& name);

// The Unicode lower-case form that the catalogue sorts by (see unicode_lower).
std::string skill_sort_key(std::string_view name);

}  // namespace penrook
