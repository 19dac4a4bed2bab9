// The checks of a skill against the Agent Skills format: the name, description,
// compatibility and metadata of its frontmatter, whether the block is valid YAML, the
// relative links of its body and the body's length. The texts, severities and fields
// of the rules live in one table that the editor page reads too
// (web/shared/skill_rules.json, compiled in).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.h"
#include "core/base/result.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_links.h"

namespace penrook {

enum class SkillSeverity { error, warning };

struct SkillProblem {
  std::string rule;  // the rule's id in the table, such as "name-too-long"
  SkillSeverity severity = SkillSeverity::error;
  std::string field;  // "name", "description", "compatibility", "metadata", "block" or "body"
  std::string text;   // the rule's text with its values filled in

  bool operator==(const SkillProblem&) const = default;
};

// The ids of the table, in its order.
std::vector<std::string> skill_rule_ids();

// A rule's message with each "{key}" replaced by its value. An id outside the table
// gives an empty problem; the table test keeps the code and the table in step.
SkillProblem skill_problem(std::string_view rule,
                           std::initializer_list<std::pair<std::string_view, std::string>> values);

// Where a skill file lies. `folder_name` is set for a SKILL.md inside a folder and
// enables the rule that the name equals it; `missing` (when set) takes the relative
// paths that the body's links lead to and returns those that are not in the folder.
struct SkillPlace {
  std::optional<std::string> folder_name;
  std::function<std::vector<std::string>(const std::vector<std::string>&)> missing;
};

// The problems of a skill file's text (UTF-8), errors and warnings in rule order.
std::vector<SkillProblem> lint_skill_text(std::string_view text, const SkillPlace& place);

// The same for text whose frontmatter has been read already (read_skill_frontmatter of
// `text`), so that a scan reads and parses each file once.
std::vector<SkillProblem> lint_skill_text(std::string_view text, const SkillFrontmatter& fm,
                                          const SkillPlace& place);

// The problems of the skill in `dir`: its SKILL.md (that name, else one whose name
// differs only in ASCII case) checked with the folder rule and the links resolved in
// `dir`. Fails when the folder holds no readable SKILL.md.
Result<std::vector<SkillProblem>> lint_skill_folder(const std::string& dir);

// Number of Unicode code points of UTF-8 text.
std::size_t count_code_points(std::string_view text);

// An array of {"rule", "severity", "field", "text"} objects.
json::Value skill_problems_json(const std::vector<SkillProblem>& problems);

// The same as compact JSON text.
std::string skill_problems_to_json(const std::vector<SkillProblem>& problems);

}  // namespace penrook
