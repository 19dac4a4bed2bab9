#include "core/skill_frontmatter.h"

#include <cstddef>

namespace penrook {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length in bytes of the white-space character that starts `s`, or 0. Every
// White_Space code point is encoded in at most three bytes.
std::size_t space_at_start(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (s.size() < 2) return 0;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b0 == 0xC2) return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  if (s.size() < 3) return 0;
  const auto b2 = static_cast<unsigned char>(s[2]);
  switch (b0) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
    case 0xE2:
      if (b1 == 0x80) {  // U+2000..U+200A, U+2028, U+2029, U+202F
        return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
      }
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:                                  // U+3000
      return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// Length in bytes of the white-space character that ends `s`, or 0.
std::size_t space_at_end(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (space_at_start(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

bool starts_with_pair(std::string_view value, char quote) {
  return value.size() >= 2 && value.front() == quote && value.back() == quote;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_at_start(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_end(text)) text.remove_suffix(n);
  return text;
}

std::string_view clean_frontmatter_value(std::string_view value) {
  value = trim_unicode_space(value);
  if (starts_with_pair(value, '"')) value = value.substr(1, value.size() - 2);
  if (starts_with_pair(value, '\'')) value = value.substr(1, value.size() - 2);
  return value;
}

SkillFrontmatter read_skill_frontmatter(std::string_view text) {
  SkillFrontmatter result;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!text.starts_with("---\n") && !text.starts_with("---\r\n")) return result;

  // The search starts at the opening line's own line break, so a closing marker on
  // the very next line yields an empty block.
  const std::string_view rest = text.substr(3);
  const std::size_t close = rest.find("\n---");
  if (close == std::string_view::npos) return result;
  std::string_view block = rest.substr(0, close);

  while (true) {
    const std::size_t end = block.find('\n');
    // A carriage return before the line feed is white space and goes with the trim.
    const std::string_view line = trim_unicode_space(block.substr(0, end));
    if (line.starts_with("name:")) {
      result.name = clean_frontmatter_value(line.substr(5));
    } else if (line.starts_with("description:")) {
      result.description = clean_frontmatter_value(line.substr(12));
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return result;
}

}  // namespace penrook
