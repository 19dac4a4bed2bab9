// How a frontmatter value is written as YAML: plain only where every common reader
// (the failsafe, core and YAML 1.1 schemas) reads it back as this very text, else
// quoted or as a block scalar. The bar's edits, Repair and New Skill all write by it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penrook {

// Whether `value` (UTF-8) may stand as a plain scalar: one line, no white space at its
// ends, no indicator in front, no ": " or " #" inside, and nothing that a resolving
// reader takes for a boolean, a number, a null, a date or a merge key.
bool is_plain_safe(std::string_view value);

// What a reader with the core or YAML 1.1 schema takes the plain scalar `value` for
// when not for text: "a boolean" (yes, off, …), "a number", "null", "a date" or "a
// merge key"; empty for text.
std::string_view plain_value_type(std::string_view value);

// A double-quoted scalar on one line; it holds any text.
std::string double_quoted(std::string_view value);

// A single-quoted scalar, or nothing for a value with a line break or a control
// character.
std::optional<std::string> single_quoted(std::string_view value);

// A literal ('|') or folded ('>') block scalar for `value`: its header (with chomping
// and, when the first line begins with a space, an indentation indicator) and its
// lines, indented by `indent` spaces under a key at column `key_column`, joined by
// `eol`. A folded scalar is wrapped at single spaces into lines of about `width`
// characters; the lines of the folded block it replaces (`old_lines`, trimmed) stay as
// they were while the value still begins with them, so that an edit near its end
// rewrites only the last lines (the last old line is wrapped again with what follows).
// Nothing when the style cannot hold the value.
struct BlockScalarText {
  std::string header, body;
};
std::optional<BlockScalarText> block_scalar_text(char kind, std::string_view value,
                                                 std::size_t indent, std::size_t key_column,
                                                 std::string_view eol, std::size_t width = 80,
                                                 const std::vector<std::string>& old_lines = {});

}  // namespace penrook
