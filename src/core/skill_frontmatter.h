// The skill catalogue's reading of a SKILL.md frontmatter block: the name and the
// description of a skill, taken from its "name:" and "description:" lines.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

struct SkillFrontmatter {
  std::string name;         // empty when the block gives none
  std::string description;  // empty when the block gives none
};

// Reads the frontmatter of a skill file's text (UTF-8; one leading U+FEFF is
// ignored). The block opens with "---" and a line break at the very start and ends
// before the first later line feed followed by "---". Each of its lines is trimmed of
// Unicode white space first, so indented key lines count too; a later key line
// replaces an earlier one. Without a block both fields are empty.
//
// Bytes that are not valid UTF-8 are taken as ordinary non-space characters, so any
// input is safe to pass; each returned value is a piece of the input.
SkillFrontmatter read_skill_frontmatter(std::string_view text);

// A key line's value as the catalogue keeps it: trimmed of Unicode white space, then
// without one surrounding pair of double quotes, then without one surrounding pair of
// single quotes. Nothing else: escapes stay, the inside is not trimmed again, and a
// lone quote stays as it is.
std::string_view clean_frontmatter_value(std::string_view value);

// `text` without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace penrook
