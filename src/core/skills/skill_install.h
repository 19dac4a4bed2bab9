// Installing a skill into one skills folder, and removing it from there: an absolute
// symbolic link named after the skill, pointing at the skill's folder. Only skills are
// linked and only skill links (or links that lead nowhere) are removed; nothing else in
// a skills folder is ever changed.
#pragma once

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/skills/skill_folders.h"

namespace penrook {

// A name that can stand as an entry of a skills folder: not empty, not ".", one path
// component (no "/", no ".."), not starting with "-" (it would read as an option to
// the user's own tools), no control characters, at most 255 bytes.
bool is_valid_skill_folder_name(std::string_view name);

// Links `name` in `folder` to the absolute skill folder `dir`, which must hold a
// SKILL.md. A missing skills folder is made (0755, less the umask); one that is a link
// is followed. A link of `name` that leads to `dir` already is made again; one that
// leads elsewhere or nowhere is replaced only with `replace`; anything else is refused.
Status install_skill_into(const SkillFolder& folder, const std::string& dir,
                          const std::string& name, bool replace);

// Removes the link `name` from `folder` when it leads to a skill folder or nowhere; a
// name with nothing behind it is not an error. Anything else: "“x” is not a skill link;
// nothing was removed."
Status uninstall_skill_from(const SkillFolder& folder, const std::string& name);

// "'<name>' in <folder> already links to <target> — not replacing it."
std::string held_elsewhere_text(std::string_view folder, std::string_view name,
                                std::string_view target);

}  // namespace penrook
