// The line of a skill file that each of its problems points at, for reports that name
// a file and a line (the command line's, SARIF).
#pragma once

#include <string_view>
#include <vector>

#include "core/skills/skill_lint.h"

namespace penrook {

// One line (from 1) per problem of lint_skill_text(text, …): the block's own fault at its
// line, a field's problem at its key's line (the opening "---" when the key is missing),
// a broken link at the first line that names it, a long body at its first line over the
// limit.
std::vector<int> skill_problem_lines(std::string_view text,
                                     const std::vector<SkillProblem>& problems);

}  // namespace penrook
