// Where the top-level pairs of a frontmatter block stand in its text, so that a value
// can be replaced without moving any other byte, and what data each pair holds, so
// that a rewrite can be checked to have changed nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penrook {

struct YamlPair {
  enum class Style { plain, single_quoted, double_quoted, literal, folded, flow, block, alias };
  std::string key;  // the key's text; empty for a key that is not a scalar
  bool scalar_key = false;
  std::size_t key_start = 0, key_end = 0;  // bytes in the text
  std::size_t key_column = 0;              // bytes from the start of the key's line
  Style style = Style::plain;
  // The value's bytes: for a block collection, from the end of its first line's key to
  // the end of its last item; for a block scalar, through the line break of its last
  // line with text (trailing blank lines are left out).
  std::size_t value_start = 0, value_end = 0;
  std::string value;  // the text of a scalar value
  // The value as data (styles of quoting other than plain and quoted aside), for
  // comparing two readings.
  std::string data;
};

struct YamlLayout {
  bool flow_top = false;  // the top level is a flow mapping ("{…}")
  std::vector<YamlPair> pairs;

  const YamlPair* find(std::string_view key) const;
};

// The layout of `yaml` (a block's content with a line break at its end), or nothing
// when it is no mapping of distinct keys as one document, or libyaml refuses it.
std::optional<YamlLayout> read_yaml_layout(std::string_view yaml);

}  // namespace penrook
