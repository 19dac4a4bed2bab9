/*
 * Works on a copy of the text in two stages: the block is repaired if its YAML is invalid, then
 * name and description are quoted where a plain value would change type. The result is returned
 * only if it differs from the input.
 */
#include "core/skills/skill_fix.h"

#include "core/frontmatter/frontmatter_write.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_layout.h"
#include "core/frontmatter/yaml_value.h"

namespace penrook {

std::optional<std::string> fix_skill_text(std::string_view text) {
  std::string out(text);
  SkillFrontmatter fm = read_skill_frontmatter(out);
  if (!fm.has_block) return std::nullopt;
  if (!fm.valid_yaml()) {
    auto repaired = repair_frontmatter(out);
    if (!repaired) return std::nullopt;
    out = std::move(*repaired);
    fm = read_skill_frontmatter(out);
  }
  // Located after the repair, because a repaired text can have other offsets.
  const std::optional<FrontmatterBlock> block = find_frontmatter_block(out);
  if (!block) return std::nullopt;
  std::string content = out.substr(block->content_at, block->content_size);
  bool quoted = false;
  for (const std::string_view key : {std::string_view("name"), std::string_view("description")}) {
    // Read again for each key, since quoting the name shifts what follows it.
    const auto layout = read_yaml_layout(content);
    const YamlPair* pair = layout ? layout->find(key) : nullptr;
    if (!pair || pair->style != YamlPair::Style::plain || pair->value.empty() ||
        plain_value_type(pair->value).empty()) {
      continue;
    }
    // Plain is not safe for the value, so it is written quoted.
    if (auto next = set_yaml_value(content, key, pair->value, block->eol)) {
      content = std::move(*next);
      quoted = true;
    }
  }
  if (quoted) {
    // The offsets still fit, as only the copy in content was edited.
    out = out.substr(0, block->content_at) + content +
          out.substr(block->content_at + block->content_size);
  }
  if (out == text) return std::nullopt;
  return out;
}

}  // namespace penrook
