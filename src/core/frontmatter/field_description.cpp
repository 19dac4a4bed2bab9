/*
 * Returns the parsed description unchanged unless it ends in exactly one line break and the layout
 * of the YAML shows a block scalar whose header has no chomping mark.
 */
#include "core/frontmatter/field_description.h"

#include "core/frontmatter/yaml_layout.h"

namespace penrook {

std::string field_description(std::string_view text, const SkillFrontmatter& fm) {
  const std::string& value = fm.description;
  if (!value.ends_with('\n') || value.ends_with("\n\n") || !(fm.valid_yaml() || fm.lenient)) {
    return value;
  }
  const auto block = find_frontmatter_block(text);
  if (!block) return value;
  const auto layout = read_yaml_layout(text.substr(block->content_at, block->yaml_size));
  const YamlPair* pair = layout ? layout->find("description") : nullptr;
  if (!pair ||
      (pair->style != YamlPair::Style::literal && pair->style != YamlPair::Style::folded)) {
    return value;
  }
  // The header: the indicator, then at most a chomping and an indentation indicator.
  const std::string_view header = text.substr(block->content_at + pair->value_start, 3);
  // A digit may stand before the mark: in ">2-" the loop passes the 2 and stops at the hyphen. Any
  // other character ends the header.
  for (std::size_t i = 1; i < header.size(); ++i) {
    if (header[i] == '-' || header[i] == '+') return value;
    if (header[i] < '1' || header[i] > '9') break;
  }
  return value.substr(0, value.size() - 1);
}

}  // namespace penrook
