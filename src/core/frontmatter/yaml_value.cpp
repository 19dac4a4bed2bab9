/*
 * Judges which YAML styles can carry a text unchanged and writes it in them. is_plain_safe
 * combines checks on characters and indicators with plain_value_type, which spots texts that a
 * resolving reader would turn into another type. The writers for single quotes and block scalars
 * return nothing when their style cannot hold the value, while double_quoted takes any input and
 * so is the last resort. No function keeps state, so they can be called in any order.
 */
#include "core/frontmatter/yaml_value.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/base/translation.h"
#include "core/base/utf8.h"
#include "core/frontmatter/skill_frontmatter.h"

namespace penrook {

namespace {

// Characters that no value is written with as they stand: control characters other
// than tab and line feed, the line and paragraph separators, NEL and the byte-order mark.
bool is_unprintable(char32_t c) {
  // Carriage return and NEL fall inside these ranges, so has_unprintable reports both. Tab and
  // line feed pass, and a style that cannot hold them has to test for them itself.
  return c <= 0x08 || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == 0x2028 ||
         c == 0x2029 || c == 0xFEFF;
}

template <typename F>
void for_each_code_point(std::string_view s, F f) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    // The loop moves on by this length, so it must be at least 1 even for a malformed byte.
    const std::size_t n = decode_utf8(s.substr(i), cp);
    f(cp, s.substr(i, n));
    i += n;
  }
}

bool has_unprintable(std::string_view s) {
  bool found = false;
  for_each_code_point(s, [&](char32_t cp, std::string_view) {
    // Malformed UTF-8 counts as unprintable, which leaves such a value to double_quoted.
    found = found || is_unprintable(cp) || cp == kInvalidCodePoint;
  });
  return found;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

// Numbers in any of the schemas' forms: decimal, octal, hexadecimal and binary
// integers, floats with exponents, sexagesimal numbers, digits grouped by "_", and the
// infinities and NaN. Dates start with digits too. Broader than the schemas: a text
// that only looks like a number is quoted, which reads back the same.
bool looks_numeric(std::string_view v) {
  // With the sign gone, -.inf and +5 are judged by what follows, and a lone - is no number. The
  // loose test at the end accepts 1.2.3, 12:30 and 3abc, but not "3 apples", because of its space.
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.remove_prefix(1);
  if (one_of(v, {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"})) return true;
  if (v.empty()) return false;
  if (!is_digit(v[0]) && !(v[0] == '.' && v.size() > 1 && is_digit(v[1]))) return false;
  return std::all_of(v.begin(), v.end(), [](char c) {
    return is_digit(c) ||
           std::string_view("abcdefABCDEFxXoO_.:+-").find(c) != std::string_view::npos;
  });
}

// A YAML 1.1 timestamp begins with a date: four digits, "-", one or two digits, "-".
bool looks_like_date(std::string_view v) {
  // Eight characters is the shortest form, 2024-1-2, and keeps every index below in range. There
  // the second dash is v[6]; in 2024-10-2 it is v[7]. What follows that dash is not looked at.
  if (v.size() < 8 || !std::all_of(v.begin(), v.begin() + 4, is_digit) || v[4] != '-') {
    return false;
  }
  std::size_t i = 5;
  if (!is_digit(v[i])) return false;
  if (is_digit(v[++i])) ++i;
  return i < v.size() && v[i] == '-';
}

std::string hex4(char32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
  return out;
}

bool is_white(char c) {
  return c == ' ' || c == '\t';
}

// Code points in s[from, to).
std::size_t width_of(std::string_view s, std::size_t from, std::size_t to) {
  const std::string_view part = s.substr(from, to - from);
  return static_cast<std::size_t>(std::count_if(part.begin(), part.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string_view plain_value_type(std::string_view value) {
  if (one_of(value, {"", "~", "null", "Null", "NULL"})) return "null";
  if (one_of(value, {"<<", "="})) return N_("a merge key");
  if (one_of(value,
             {"y",    "Y",    "yes",   "Yes",   "YES",   "n",  "N",  "no", "No",  "NO",  "true",
              "True", "TRUE", "false", "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF"})) {
    return N_("a boolean");
  }
  // Dates are tested before numbers, since looks_numeric accepts 2024-01-02 as well.
  if (looks_like_date(value)) return N_("a date");
  if (looks_numeric(value)) return N_("a number");
  return {};
}

bool is_plain_safe(std::string_view value) {
  if (value.empty() || trim_script_space(value) != value) return false;
  if (value.find_first_of("\t\n\r") != std::string_view::npos || has_unprintable(value)) {
    return false;
  }
  // Stricter than YAML, which allows -v as plain text; going by the first character alone also
  // covers the document marker ---.
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(value.front()) != std::string_view::npos) {
    return false;
  }
  // a:b and C# stay plain, but "a: b" would read as a key with a value and "a #b" would lose its
  // end to a comment. Commas and brackets inside pass, so the answer holds for a value in block
  // context, not within a flow collection.
  if (value.find(": ") != std::string_view::npos || value.find(" #") != std::string_view::npos ||
      value.back() == ':' || value.starts_with("...")) {
    return false;
  }
  return plain_value_type(value).empty();
}

std::string double_quoted(std::string_view value) {
  std::string out = "\"";
  for_each_code_point(value, [&](char32_t cp, std::string_view bytes) {
    switch (cp) {
      case '"':
        out += "\\\"";
        return;
      case '\\':
        out += "\\\\";
        return;
      case 0:
        out += "\\0";
        return;
      case 0x07:
        out += "\\a";
        return;
      case '\b':
        out += "\\b";
        return;
      case '\t':
        out += "\\t";
        return;
      case '\n':
        // A raw line break inside double quotes would be folded when read, so it has to be
        // escaped.
        out += "\\n";
        return;
      case 0x0B:
        out += "\\v";
        return;
      case '\f':
        out += "\\f";
        return;
      case '\r':
        out += "\\r";
        return;
      case 0x1B:
        out += "\\e";
        return;
      case 0x85:
        out += "\\N";
        return;
      case 0x2028:
        out += "\\L";
        return;
      case 0x2029:
        out += "\\P";
        return;
      default:
        break;
    }
    if (cp == kInvalidCodePoint) {
      out += "\\uFFFD";  // a byte that is not UTF-8 has no character to keep
    } else if (is_unprintable(cp)) {
      out += hex4(cp);
    } else {
      out += bytes;
    }
  });
  return out + "\"";
}

std::optional<std::string> single_quoted(std::string_view value) {
  // The doubled quote is the only escape this style has (it's becomes 'it''s'), so a line break or
  // a control character could not be kept.
  if (value.find_first_of("\n\r") != std::string_view::npos || has_unprintable(value)) {
    return std::nullopt;
  }
  std::string out = "'";
  for (const char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::optional<BlockScalarText> block_scalar_text(char kind, std::string_view value,
                                                 std::size_t indent, std::size_t key_column,
                                                 std::string_view eol, std::size_t width,
                                                 const std::vector<std::string>& old_lines) {
  std::string_view text = value;
  while (text.ends_with('\n')) text.remove_suffix(1);
  // Final line feeds are counted apart from the text: they decide the chomping sign below. A value
  // made of nothing else leaves no text and is refused.
  const std::size_t trailing = value.size() - text.size();
  if (text.empty() || value.find('\r') != std::string_view::npos || has_unprintable(value)) {
    return std::nullopt;
  }
  std::vector<std::string_view> lines;
  if (kind == '>') {
    if (text.find('\n') != std::string_view::npos || trim_script_space(text) != text) {
      return std::nullopt;
    }
    // Breaks at single spaces between words; a folded block joins them back with one.
    const std::size_t limit = std::max<std::size_t>(width > indent ? width - indent : 0, 20);
    std::size_t start = 0;
    // An old line is kept only if the value goes on after it with exactly one space and then a
    // word, as folding would join them. For "one two three" with old lines "one two" and "three",
    // the first is kept and `start` becomes 8.
    for (std::size_t k = 0; k + 1 < old_lines.size(); ++k) {
      const std::string& line = old_lines[k];
      const std::string_view rest = text.substr(start);
      if (line.empty() || is_white(line.back()) || !rest.starts_with(line) ||
          rest.size() <= line.size() + 1 || rest[line.size()] != ' ' ||
          is_white(rest[line.size() + 1])) {
        break;
      }
      lines.push_back(text.substr(start, line.size()));
      start += line.size() + 1;
    }
    std::size_t last_break = std::string_view::npos;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] != ' ' || is_white(text[i - 1]) || is_white(text[i + 1])) continue;
      // Cuts at the previous usable space once the stretch up to this one is too wide. With limit
      // 20, "alpha beta gamma delta epsilon" is 22 wide at byte 22, so it breaks at byte 16. A
      // single word over the limit stays whole, and spaces inside kept lines lie before `start`,
      // so they cause no cut.
      if (width_of(text, start, i) > limit && last_break != std::string_view::npos &&
          last_break > start) {
        lines.push_back(text.substr(start, last_break - start));
        start = last_break + 1;
      }
      last_break = i;
    }
    // The loop measures only at spaces, so the stretch ending in the last word is measured here.
    if (width_of(text, start, text.size()) > limit && last_break != std::string_view::npos &&
        last_break > start) {
      lines.push_back(text.substr(start, last_break - start));
      start = last_break + 1;
    }
    lines.push_back(text.substr(start));
  } else {
    for (std::size_t at = 0;;) {
      const std::size_t lf = text.find('\n', at);
      lines.push_back(text.substr(at, lf == std::string_view::npos ? lf : lf - at));
      if (lf == std::string_view::npos) break;
      at = lf + 1;
    }
  }
  BlockScalarText out;
  out.header = kind;
  // A first line that begins with a space would be taken for deeper indentation.
  const auto first = std::find_if(lines.begin(), lines.end(), [](auto l) { return !l.empty(); });
  if (first != lines.end() && first->front() == ' ') {
    // The indicator is one digit from 1 to 9, counted from the key's column: indent 4 under column
    // 2 gives |2. Only this case checks that `indent` is deeper than the key; otherwise the caller
    // must ensure it.
    if (indent <= key_column || indent - key_column > 9) return std::nullopt;
    out.header += static_cast<char>('0' + (indent - key_column));
  }
  // "-" drops the final line break, no sign keeps one, and "+" keeps them all, including blank
  // lines that follow the body in the file.
  out.header += trailing == 0 ? "-" : trailing == 1 ? "" : "+";
  const std::string pad(indent, ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out.body += eol;
    // Empty lines get no padding, so they leave no trailing spaces.
    if (!lines[i].empty()) out.body += pad + std::string(lines[i]);
  }
  // The body ends without its last line break, which the caller has to supply: a value ending in
  // three line feeds adds two here.
  for (std::size_t i = 1; i < trailing; ++i) out.body += eol;
  return out;
}

}  // namespace penrook
