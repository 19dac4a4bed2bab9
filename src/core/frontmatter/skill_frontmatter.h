// A SKILL.md frontmatter block as the catalogue and the editor page read it: the
// skill's name and description, whether the block is valid YAML, and how many other
// keys it holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/frontmatter/yaml_frontmatter.h"

namespace penrook {

struct SkillFrontmatter {
  std::string name;         // empty when the block gives none
  std::string description;  // empty when the block gives none
  bool has_block = false;
  // Set when the block is not valid YAML; its line is counted in the whole file, where
  // the opening "---" is line 1.
  std::optional<YamlError> yaml_error;
  // Top-level keys besides name and description; for a block that is not valid YAML,
  // the non-blank lines other than the name and description lines.
  int other_keys = 0;
  // Strict YAML rejects the block, but lenient readers (libyaml, PyYAML) accept it: a
  // quoted value goes on at the first column. The values are theirs.
  bool lenient = false;
  // Read from valid YAML, and from a block that lenient readers accept.
  YamlKeyValue compatibility;
  YamlFrontmatter::Metadata metadata = YamlFrontmatter::Metadata::absent;

  bool valid_yaml() const { return has_block && !yaml_error; }
};

// Reads the frontmatter of a skill file's text. The block is the editor page's:
// optionally U+FEFF, then "---" and a line break at the very start, then the shortest
// content that is followed by a line break and "---" (a line break is LF or CR LF).
//
// The content is read as YAML (read_yaml_frontmatter). A block that lenient readers
// accept only because a quoted value goes on at the first column is read as they read
// it, and is still not valid YAML. For any other block that is not valid YAML the
// line rule (read_line_rule) gives each value whole; for a key whose value is a list
// or a map, the rest of its key line stands in, unquoted. Without a block everything
// is empty.
//
// Any bytes are safe to pass; bytes that are not UTF-8 make the block invalid YAML.
SkillFrontmatter read_skill_frontmatter(std::string_view text);

// Where the frontmatter block of a text stands (the same block as read_skill_frontmatter
// reads): its content's offset and size in bytes, the content with the line break that
// ends its last line, and the block's line break.
struct FrontmatterBlock {
  std::size_t content_at = 0, content_size = 0;
  std::size_t yaml_size = 0;
  std::string_view eol;     // "\n" or "\r\n", as the opening line ends
  std::size_t body_at = 0;  // where the body begins
};
std::optional<FrontmatterBlock> find_frontmatter_block(std::string_view text);

// The body of a skill file's text: what follows the frontmatter block and at most one
// line break after its closing "---", as the editor page splits it; the whole text
// when there is no block.
std::string_view frontmatter_body(std::string_view text);

// The page's unquoting of a key line's value: trimmed (trim_script_space), then, if it
// begins and ends with a double quote, or begins and ends with a single quote,
// without its first and last characters; so a lone quote becomes empty. Escapes stay.
std::string_view unquote_frontmatter_value(std::string_view value);

// Whether `line` is a name or description line (`key`) by the page's /^key:\s?(.*)$/.
bool is_frontmatter_key_line(std::string_view line, std::string_view key);

// `text` without the white space that the page script's trim() removes at either end:
// ECMAScript's WhiteSpace and LineTerminator characters (U+FEFF among them).
std::string_view trim_script_space(std::string_view text);

}  // namespace penrook
