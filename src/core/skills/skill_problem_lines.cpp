#include "core/skills/skill_problem_lines.h"

#include <algorithm>

#include "core/frontmatter/frontmatter_lines.h"
#include "core/frontmatter/skill_frontmatter.h"

namespace penrook {

namespace {

// Must equal kMaxBodyLines in skill_lint.cpp.
constexpr int kBodyLineLimit = 500;

int lines_before(std::string_view text, std::size_t at) {
  return static_cast<int>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

}  // namespace

std::vector<int> skill_problem_lines(std::string_view text,
                                     const std::vector<SkillProblem>& problems) {
  const SkillFrontmatter fm = read_skill_frontmatter(text);
  const std::optional<FrontmatterBlock> block = find_frontmatter_block(text);
  std::vector<LineEntry> entries;
  if (block) entries = line_rule_entries(text.substr(block->content_at, block->content_size));
  const std::size_t body_at = block ? block->body_at : 0;
  const std::string_view body = text.substr(body_at);
  const int body_line = lines_before(text, body_at) + 1;

  std::vector<int> out;
  for (const SkillProblem& p : problems) {
    int line = 1;
    if (p.rule == "invalid-yaml" && fm.yaml_error) {
      line = fm.yaml_error->line;
    } else if (p.field == "body") {
      if (p.rule == "body-too-long") {
        line = body_line + kBodyLineLimit;
      } else {
        // The link's target as written sits between the rule text's quotes.
        const std::size_t open = p.text.find("\u201c"), close = p.text.rfind("\u201d");
        // The last closing quote is taken, so a target containing one stays whole. Each quote is
        // three bytes in UTF-8, hence the 3 below.
        if (open != std::string::npos && close != std::string::npos && close > open) {
          const std::string target = p.text.substr(open + 3, close - open - 3);
          const std::size_t at = body.find(target);
          if (at != std::string_view::npos) line = body_line + lines_before(body, at);
        }
      }
    } else if (p.field != "block") {
      // The last entry of the key wins, as the readers take it.
      for (const LineEntry& e : entries)
        if (e.key == p.field) line = static_cast<int>(e.first) + 2;
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace penrook
