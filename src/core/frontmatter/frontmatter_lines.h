// The line rule, for frontmatter blocks that strict YAML rejects: each top-level
// `key:` line at the first column starts an entry, and its value is read whole.
//
// - A value that opens a quote runs to its closing quote, across lines, and is
//   folded and unescaped as YAML reads it.
// - A block scalar indicator ("|", ">", with chomping and indentation indicators)
//   takes the indented and blank lines below it.
// - Any other (plain) value takes the following lines that are indented, or that
//   start no `key:` and no comment at the first column.
//
// The editor page reads blocks with the same rule (web/editor/frontmatter/frontmatter_lines.js);
// the shared fixture table keeps the two readings equal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/base/translation.h"

namespace penrook {

struct LineRuleReading {
  // A later name or description entry replaces an earlier one.
  std::string name, description;
  // The rest of the winning name or description line after its colon, as written.
  std::optional<std::string_view> name_rest, description_rest;
  // Non-blank lines outside every name and description entry.
  int other_lines = 0;
};

// Reads a block's content (lines split at LF and CR LF) by the line rule.
LineRuleReading read_line_rule(std::string_view content);

// The detail that a block read only by lenient readers is warned with.
inline constexpr std::string_view kUnindentedQuote =
    N_("a quoted value goes on at the first column, which strict YAML readers reject");

struct IndentedQuotes {
  std::string text;
  int line = 0;  // the first line indented (from 1), or 0 when none needed it
};

// The content with every line of a quoted top-level value that lies at the first
// column indented by two spaces. Strict YAML wants those lines indented; lenient
// readers take them either way, and the indentation changes no value.
IndentedQuotes indent_quoted_lines(std::string_view content);

// One top-level entry of a block as the line rule finds it: its key, its lines (from
// 0, counted in the content) and its value read whole.
struct LineEntry {
  enum class Style { plain, quoted, block, unclosed };
  std::string key;
  bool bar = false;  // a name or description line by the bar's key-line rule
  std::size_t first = 0, last = 0;
  Style style = Style::plain;
  std::string value;
};

// A block's content split into lines (LF or CR LF): each line's text without its
// break, and its offset in the content.
struct ContentLine {
  std::string_view text;
  std::size_t start = 0;
};
std::vector<ContentLine> split_content_lines(std::string_view content);

// The top-level entries of a block's content by the line rule, in order.
std::vector<LineEntry> line_rule_entries(std::string_view content);

// Whether a line at the first column starts an entry by the line rule.
bool starts_line_entry(std::string_view line);

// The text of a quoted scalar between its quotes (`quote` is '"' or '\''), folded and
// unescaped as YAML reads it.
std::string decode_quoted(std::string_view raw, char quote);

}  // namespace penrook
