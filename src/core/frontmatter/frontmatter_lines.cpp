/*
 * Reads frontmatter line by line, without a YAML parser. scan_entries does the main work: key_line
 * finds where an entry starts, the first character of its value decides between quoted, block and
 * plain reading, and the search goes on after the entry's last line. The public functions turn
 * that scan into the name and description, a list of entries, or a corrected text. Lines and
 * entries hold views into `content`, which must outlive them.
 */
#include "core/frontmatter/frontmatter_lines.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/base/ascii.h"
#include "core/base/utf8.h"
#include "core/frontmatter/skill_frontmatter.h"

namespace penrook {

namespace {

using Line = ContentLine;

// Gives at least one line, and a text that ends in a line break gives an empty last one. "a\r\nb"
// becomes "a" at 0 and "b" at 3: the '\r' is left out of the text, while offsets still count it.
std::vector<Line> split_lines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t lf = content.find('\n', at);
    if (lf == std::string_view::npos) break;
    const std::size_t end = lf > at && content[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({content.substr(at, end - at), at});
    at = lf + 1;
  }
  lines.push_back({content.substr(at), at});
  return lines;
}

bool is_blank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

bool is_indented(std::string_view s) {
  return !s.empty() && (s[0] == ' ' || s[0] == '\t');
}

// Trims spaces as well as tabs, at both ends; a blank text gives an empty view.
std::string_view trim_tabs(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") + 1 - b);
}

struct KeyLine {
  std::string_view key;
  bool bar = false;
  std::string_view rest;  // after the colon
};

// The key that `text` starts an entry for: a name or description line as the page's
// line rules match them, or any `key:` at the first column followed by white space or
// the line's end.
std::optional<KeyLine> key_line(std::string_view text) {
  for (const std::string_view key : {std::string_view("name"), std::string_view("description")}) {
    // The rest is cut one character after the key, which relies on the colon standing directly
    // behind it.
    if (is_frontmatter_key_line(text, key)) return KeyLine{key, true, text.substr(key.size() + 1)};
  }
  if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '#' || text[0] == '-') {
    return std::nullopt;
  }
  // Searching from 1 rules out an empty key. Only the first colon counts, so "a:b: c" starts no
  // entry, because a letter follows that colon.
  const std::size_t colon = text.find(':', 1);
  if (colon == std::string_view::npos) return std::nullopt;
  if (colon + 1 < text.size() && text[colon + 1] != ' ' && text[colon + 1] != '\t') {
    return std::nullopt;
  }
  return KeyLine{text.substr(0, colon), false, text.substr(colon + 1)};
}

bool starts_entry(std::string_view text) {
  return key_line(text).has_value();
}

// The value of a "\\uXXXX" escape at `at`, or 0 when there is none.
char32_t surrogate_escape_at(std::string_view raw, std::size_t at) {
  // Zero also results from an escape for U+0000, which does no harm: the caller accepts only
  // values in the low surrogate range.
  if (at + 6 > raw.size() || raw[at] != '\\' || raw[at + 1] != 'u') return 0;
  char32_t code = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int h = hex_digit_value(raw[at + 2 + k]);
    if (h < 0) return 0;
    code = code * 16 + static_cast<char32_t>(h);
  }
  return code;
}

struct Close {
  std::size_t line = 0, col = 0;
};

// Where the quoted value that opens at column `col` of line `from` closes.
std::optional<Close> closing_quote(const std::vector<Line>& lines, std::size_t from,
                                   std::size_t col) {
  const char quote = lines[from].text[col];
  std::size_t start = col + 1;
  // Only the first line is searched from behind the opening quote; the increment sets `start` back
  // to 0 for the lines after it.
  for (std::size_t l = from; l < lines.size(); ++l, start = 0) {
    const std::string_view text = lines[l].text;
    for (std::size_t i = start; i < text.size(); ++i) {
      // The escaped character is skipped, so \" does not close the value. A backslash at the
      // line's end just moves past it, and the search goes on in the next line.
      if (quote == '"' && text[i] == '\\') {
        ++i;
      } else if (quote == '\'' && text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else if (text[i] == quote) {
        return Close{l, i};
      }
    }
  }
  return std::nullopt;
}

// Nothing but white space, or a comment after white space.
bool only_comment(std::string_view s) {
  const std::size_t hash = s.find('#');
  if (hash == std::string_view::npos) return is_blank(s);
  // A '#' directly at the start is no comment, since white space must come before it: " # x"
  // passes and "#x" does not.
  return hash > 0 && is_blank(s.substr(0, hash)) && (s[hash - 1] == ' ' || s[hash - 1] == '\t');
}

// The digit and the chomping mark may come in either order, so "|2-" and "|-2" both pass, while
// ">text" fails on what follows the indicator.
bool is_block_header(std::string_view v) {
  if (v.empty() || (v[0] != '|' && v[0] != '>')) return false;
  std::size_t i = 1;
  auto digit = [&] { return i < v.size() && v[i] >= '1' && v[i] <= '9'; };
  auto chomp = [&] { return i < v.size() && (v[i] == '-' || v[i] == '+'); };
  if (digit()) {
    ++i;
    if (chomp()) ++i;
  } else if (chomp()) {
    ++i;
    if (digit()) ++i;
  }
  return only_comment(v.substr(i));
}

struct BlockValue {
  // The last line with text; blank lines after it are not part of the entry.
  std::size_t last = 0;
  std::string value;
};

BlockValue block_scalar(const std::vector<Line>& lines, std::size_t at, std::string_view header) {
  const char kind = header[0];
  // For "|2- # x" this gives "2-". When nothing follows the indicators the search finds nothing,
  // and the huge count is cut to what is there.
  const std::string_view indicators = header.substr(1, header.find_first_of(" \t#") - 1);
  std::size_t indent = 0;
  char chomp = ' ';
  for (const char c : indicators) {
    if (c >= '1' && c <= '9') indent = static_cast<std::size_t>(c - '0');
    if (c == '-' || c == '+') chomp = c;
  }
  std::size_t last = at;
  std::vector<std::string_view> body;
  for (std::size_t l = at + 1; l < lines.size(); ++l) {
    const std::string_view text = lines[l].text;
    if (is_blank(text)) {
      body.push_back(text);
      continue;
    }
    const std::size_t spaces = std::min(text.find_first_not_of(' '), text.size());
    // Without a digit in the header, the first line with text sets the indentation for the whole
    // block. A line with fewer leading spaces ends it, and so does a first line with none.
    if (indent == 0) indent = spaces;
    if (indent == 0 || spaces < indent) break;
    body.push_back(text);
    last = l;
  }
  std::vector<std::string_view> content;
  // body[i] is line at + 1 + i, so this covers the lines up to the last one with text. The blank
  // lines left over are counted in `trailing`.
  for (std::size_t i = 0; i < last - at; ++i) {
    const std::string_view t = body[i];
    // A white-space line longer than the indentation keeps what goes beyond it; a shorter one
    // becomes empty instead of being cut past its end.
    content.push_back(is_blank(t) && t.size() <= indent ? std::string_view() : t.substr(indent));
  }
  const std::size_t trailing = body.size() - content.size();
  if (content.empty()) return {last, {}};

  std::string text;
  if (kind == '|') {
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (i) text += '\n';
      text += content[i];
    }
  } else {
    // Folding joins neighbouring lines with a space and turns blank lines between them into line
    // breaks: "a", "b", "", "c" gives "a b\nc". Breaks around a more indented line are all kept,
    // so "a", "  b", "c" gives "a\n  b\nc".
    std::optional<bool> prev_more;  // the last line with text: was it more indented?
    std::size_t empty = 0;
    for (const std::string_view line : content) {
      if (line.empty()) {
        ++empty;
        continue;
      }
      const bool more = is_indented(line);
      if (!prev_more) {
        text.append(empty, '\n');
      } else if (*prev_more || more) {
        text.append(empty + 1, '\n');
      } else if (empty) {
        text.append(empty, '\n');
      } else {
        text += ' ';
      }
      text += line;
      prev_more = more;
      empty = 0;
    }
  }
  // '-' leaves no final break, no mark leaves one, and '+' adds one more for each blank line after
  // the text.
  if (chomp != '-') text += '\n';
  if (chomp == '+') text.append(trailing, '\n');
  return {last, std::move(text)};
}

using Style = LineEntry::Style;

struct Entry {
  bool bar = false;
  std::string_view key, rest;
  std::size_t first = 0, last = 0;
  Style style = Style::plain;
  std::string value;
};

std::vector<Entry> scan_entries(std::string_view content, const std::vector<Line>& lines) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < lines.size();) {
    const std::optional<KeyLine> found = key_line(lines[i].text);
    if (!found) {
      ++i;
      continue;
    }
    Entry entry;
    entry.bar = found->bar;
    entry.key = found->key;
    entry.rest = found->rest;
    entry.first = entry.last = i;
    const std::size_t lead = std::min(found->rest.find_first_not_of(" \t"), found->rest.size());
    const std::string_view v = found->rest.substr(lead);
    // The column of the value's first character in the whole line. For `name: "x"` the line has 9
    // characters, the rest 4 and the lead 1, so 9 - 4 + 1 gives 6, the opening quote.
    const std::size_t col = lines[i].text.size() - found->rest.size() + lead;
    std::optional<Close> close;
    if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
      close = closing_quote(lines, i, col);
      if (!close) {
        // An unclosed quote takes only its own line, so it cannot swallow the entries below it.
        entry.style = Style::unclosed;
      } else if (!only_comment(lines[close->line].text.substr(close->col + 1))) {
        close.reset();  // text after the closing quote: read as a plain value
      }
    }
    if (close) {
      entry.style = Style::quoted;
      entry.last = close->line;
      const std::size_t from = lines[i].start + col + 1;
      // Cut from the whole content rather than from single lines, because decode_quoted needs the
      // line breaks between the quotes to fold them.
      entry.value =
          decode_quoted(content.substr(from, lines[close->line].start + close->col - from), v[0]);
    } else if (entry.style == Style::plain && is_block_header(v)) {
      entry.style = Style::block;
      BlockValue block = block_scalar(lines, i, v);
      entry.last = block.last;
      entry.value = std::move(block.value);
    } else {
      if (entry.style == Style::plain) {
        // Blank lines join the entry only when text that belongs to it follows. An unindented line
        // belongs too unless it starts an entry or a comment, so "tags:" with "- a" and "- b"
        // below is one entry with the value "- a - b".
        for (std::size_t l = i + 1; l < lines.size(); ++l) {
          const std::string_view text = lines[l].text;
          if (is_blank(text)) continue;
          if (!is_indented(text) && (starts_entry(text) || text[0] == '#')) break;
          entry.last = l;
        }
      }
      if (entry.last == i) {
        entry.value = unquote_frontmatter_value(found->rest);
      } else {
        // Folded as YAML folds a plain value.
        std::string text(trim_tabs(found->rest));
        std::size_t empty = 0;
        for (std::size_t l = i + 1; l <= entry.last; ++l) {
          const std::string_view line = trim_tabs(lines[l].text);
          if (line.empty()) {
            ++empty;
            continue;
          }
          // With nothing behind the colon, the value starts at the first line of text and gets no
          // separator before it.
          if (!text.empty()) {
            if (empty) {
              text.append(empty, '\n');
            } else {
              text += ' ';
            }
          }
          text += line;
          empty = 0;
        }
        entry.value = std::move(text);
      }
    }
    i = entry.last + 1;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::string decode_quoted(std::string_view raw, char quote) {
  std::string out;
  std::size_t keep = 0;  // the length of `out` without the unescaped white space ending it
  std::size_t i = 0;
  // The length of the line break at `j`: 1 for "\n", 2 for "\r\n", 0 when there is none.
  auto break_at = [&](std::size_t j) -> std::size_t {
    if (j < raw.size() && raw[j] == '\n') return 1;
    if (j + 1 < raw.size() && raw[j] == '\r' && raw[j + 1] == '\n') return 2;
    return 0;
  };
  auto skip_prefix = [&](std::size_t j) {
    while (j < raw.size() && (raw[j] == ' ' || raw[j] == '\t')) ++j;
    return j;
  };
  while (i < raw.size()) {
    const char c = raw[i];
    if (const std::size_t br = break_at(i)) {
      // White space typed before a line break is dropped, but not past `keep`, so an escaped tab
      // or space there survives. "a  \n  b" becomes "a b", and with one blank line between them
      // "a\nb".
      out.resize(keep);
      std::size_t j = skip_prefix(i + br);
      std::size_t empty = 0;
      for (std::size_t b = break_at(j); b; b = break_at(j)) {
        ++empty;
        j = skip_prefix(j + b);
      }
      if (empty) {
        out.append(empty, '\n');
      } else {
        out += ' ';
      }
      keep = out.size();
      i = j;
    } else if (quote == '\'' && c == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') {
      out += '\'';
      keep = out.size();
      i += 2;
    } else if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (const std::size_t br = break_at(i + 1)) {
        // An escaped line break joins the lines without a space.
        keep = out.size();
        i = skip_prefix(i + 1 + br);
        continue;
      }
      const std::size_t width = next == 'x' ? 2 : next == 'u' ? 4 : next == 'U' ? 8 : 0;
      if (width) {
        char32_t code = 0;
        // False when the text ends before all the digits, so the loop never reads past it.
        bool ok = i + 2 + width <= raw.size();
        for (std::size_t k = 0; ok && k < width; ++k) {
          const int h = hex_digit_value(raw[i + 2 + k]);
          ok = h >= 0;
          code = code * 16 + static_cast<char32_t>(h < 0 ? 0 : h);
        }
        // A high and a low surrogate written as two escapes, as JSON writers give
        // characters beyond the first plane, stand for one character.
        std::size_t used = 2 + width;
        if (ok && next == 'u' && code >= 0xD800 && code <= 0xDBFF) {
          const char32_t low = surrogate_escape_at(raw, i + used);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            used += 6;
          }
        }
        if (ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
          append_utf8(out, code);
          i += used;
        } else {
          // A bad digit, a lone surrogate or a value beyond U+10FFFF leaves the backslash as plain
          // text, and the characters after it are then copied as they stand.
          out += c;
          ++i;
        }
        keep = out.size();
        continue;
      }
      char simple = 0;
      switch (next) {
        case '0':
          simple = '\0';
          break;
        case 'a':
          simple = '\a';
          break;
        case 'b':
          simple = '\b';
          break;
        case 't':
        case '\t':
          simple = '\t';
          break;
        case 'n':
          simple = '\n';
          break;
        case 'v':
          simple = '\v';
          break;
        case 'f':
          simple = '\f';
          break;
        case 'r':
          simple = '\r';
          break;
        case 'e':
          simple = '\x1b';
          break;
        case ' ':
        case '"':
        case '/':
        case '\\':
          simple = next;
          break;
        default:
          break;
      }
      // Zero in `simple` means "no such escape", so \0, whose result really is zero, needs its own
      // test.
      if (simple || next == '0') {
        out += simple;
        i += 2;
      } else if (next == 'N' || next == '_' || next == 'L' || next == 'P') {
        append_utf8(out, next == 'N' ? 0x85 : next == '_' ? 0xA0 : next == 'L' ? 0x2028 : 0x2029);
        i += 2;
      } else {
        out += c;
        ++i;
      }
      keep = out.size();
    } else {
      out += c;
      // Unescaped white space is added without moving `keep`, so a line break that follows can
      // still remove it.
      if (c != ' ' && c != '\t') keep = out.size();
      ++i;
    }
  }
  return out;
}

LineRuleReading read_line_rule(std::string_view content) {
  const std::vector<Line> lines = split_lines(content);
  LineRuleReading out;
  std::vector<bool> in_bar(lines.size(), false);
  for (Entry& entry : scan_entries(content, lines)) {
    if (!entry.bar) continue;
    // When a key appears twice, the later entry replaces the earlier one, but the lines of both
    // are marked and so not counted as other lines.
    if (entry.key == "name") {
      out.name = std::move(entry.value);
      out.name_rest = entry.rest;
    } else {
      out.description = std::move(entry.value);
      out.description_rest = entry.rest;
    }
    std::fill(in_bar.begin() + static_cast<std::ptrdiff_t>(entry.first),
              in_bar.begin() + static_cast<std::ptrdiff_t>(entry.last + 1), true);
  }
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // Counts every line outside name and description entries that is not blank, comments included.
    if (!in_bar[l] && !trim_script_space(lines[l].text).empty()) ++out.other_lines;
  }
  return out;
}

std::vector<ContentLine> split_content_lines(std::string_view content) {
  return split_lines(content);
}

bool starts_line_entry(std::string_view line) {
  return starts_entry(line);
}

std::vector<LineEntry> line_rule_entries(std::string_view content) {
  std::vector<LineEntry> out;
  // The vector of lines is a temporary, but the entries may outlast it: their views point into
  // `content` or at constant text, not into the vector.
  for (Entry& e : scan_entries(content, split_lines(content))) {
    out.push_back({std::string(e.key), e.bar, e.first, e.last, e.style, std::move(e.value)});
  }
  return out;
}

IndentedQuotes indent_quoted_lines(std::string_view content) {
  const std::vector<Line> lines = split_lines(content);
  std::set<std::size_t> fix;
  for (const Entry& entry : scan_entries(content, lines)) {
    if (entry.style != Style::quoted) continue;
    for (std::size_t l = entry.first + 1; l <= entry.last; ++l) {
      // Picks the continuation lines that do not start with a space, including those that start
      // with a tab. Adding spaces there does not change the value, since decode_quoted skips white
      // space at the start of a continued line.
      if (!is_blank(lines[l].text) && lines[l].text[0] != ' ') fix.insert(l);
    }
  }
  IndentedQuotes out;
  if (fix.empty()) {
    out.text = content;
    return out;
  }
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // Runs to the start of the next line, so each line break, "\r\n" included, is copied as it
    // was.
    const std::size_t end = l + 1 < lines.size() ? lines[l + 1].start : content.size();
    if (fix.contains(l)) out.text += "  ";
    out.text += content.substr(lines[l].start, end - lines[l].start);
  }
  // The first line that was indented, counted from 1 within `content`; the set is ordered, so its
  // first element is the smallest.
  out.line = static_cast<int>(*fix.begin()) + 1;
  return out;
}

}  // namespace penrook
