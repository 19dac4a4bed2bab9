// Writing a skill's name and description into its frontmatter, as the bar's edits,
// Repair and New Skill do. A rewrite replaces only the bytes of the value that changed
// and checks, by reading the result, that the new value reads back exactly and that
// nothing else moved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/translation.h"

namespace penrook {

struct FrontmatterValues {
  std::optional<std::string> name, description;  // nothing: left as it is
};

// `text` (a whole skill file) with the given values written into its block. In a block
// that is valid YAML the value is replaced in place in the best style that reads back
// (a missing key gets a line of its own: the name first, the description after the
// name); in a block that is not, every line of the value that the line rule reads is
// replaced by one line. A text without a block gets one, in the body's line breaks,
// holding the values that are not empty. A value equal to the one read changes nothing.
// Fails when no rewrite reads back as asked.
Result<std::string> write_frontmatter_values(std::string_view text,
                                             const FrontmatterValues& values);

// `text` with a block that strict YAML rejects rewritten as valid YAML holding the same
// name and description (or those given) and every other key as read: quoted values that
// go on at the first column are indented; for a block that lenient readers refuse too,
// tab indentation becomes spaces, an earlier name or description entry gives way to the
// later one, the two are written whole in a safe style where they need it, and a plain
// value of another key that YAML refuses is double-quoted. Every other line keeps its
// bytes. Fails when the text has no block, its block is valid YAML already, or no
// repair keeps the data.
Result<std::string> repair_frontmatter(std::string_view text, const FrontmatterValues& values = {});

// The content of a valid YAML block with the top-level `key` set to `value` in place,
// or nothing when no rewrite in place reads back right.
std::optional<std::string> set_yaml_value(std::string_view content, std::string_view key,
                                          std::string_view value, std::string_view eol);

// The content of any block with the whole value that the line rule reads `key` from
// replaced by one line, or a line added when there is none.
std::string set_line_value(std::string_view content, std::string_view key, std::string_view value,
                           std::string_view eol);

// The errors of write_frontmatter_values and repair_frontmatter.
// (English; translate() them where they are given.)
inline constexpr std::string_view kCannotWriteText =
    N_("The value cannot be written into this frontmatter block without changing other data.");
inline constexpr std::string_view kNoRepairText =
    N_("No repair of this frontmatter block keeps all of its data.");

}  // namespace penrook
