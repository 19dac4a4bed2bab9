// A new skill: its folder and a SKILL.md with a valid frontmatter block and a short
// body to start from.
#pragma once

#include <string>

#include "core/base/result.h"

namespace penrook {

// The first text of a new skill's SKILL.md: the block with the name and the
// description (plain where YAML reads it back unchanged, else double-quoted), then a
// heading and the sections a skill usually has.
std::string new_skill_text(const std::string& name, const std::string& description);

// Creates the folder `name` in `parent` and SKILL.md in it; returns the file's path.
// Never overwrites: an existing folder of that name is refused. A name or description
// that the skill checks call an error is refused before anything is created, and a
// failure after the folder was made removes what was made.
Result<std::string> create_skill(const std::string& parent, const std::string& name,
                                 const std::string& description);

}  // namespace penrook
