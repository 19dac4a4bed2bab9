// The description as the details bar's field shows it and gives it back.
#pragma once

#include <string>
#include <string_view>

#include "core/frontmatter/skill_frontmatter.h"

namespace penrook {

// `fm.description` (read from `text`) without the one line break that a block scalar
// with clip chomping (`>` or `|`, no `-` or `+`) adds at its end. The field takes no
// line break of its own, so text typed at its end joins the value, and an edited value
// is written as exactly what the field shows.
std::string field_description(std::string_view text, const SkillFrontmatter& fm);

}  // namespace penrook
