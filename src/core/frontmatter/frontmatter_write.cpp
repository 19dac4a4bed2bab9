/*
 * Rewrites the name and description in a text's frontmatter block and repairs blocks that YAML
 * rejects, working on strings and returning a new text or an error. For a block that is valid
 * YAML, a write builds several candidate texts from the parsed layout, best style first, and takes
 * the first that parses back with the wanted value and the other pairs unchanged. If none does, or
 * the block is not valid YAML, the entry is replaced by the line rule instead, which checks
 * nothing itself, so the callers read the result again before they return it. Repair first makes
 * mechanical fixes, then tries rewriting neither value, one, or both, and keeps the first
 * candidate that parses.
 */
#include "core/frontmatter/frontmatter_write.h"

#include <algorithm>
#include <array>
#include <set>
#include <variant>
#include <vector>

#include "core/base/translation.h"
#include "core/frontmatter/frontmatter_lines.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_frontmatter.h"
#include "core/frontmatter/yaml_layout.h"
#include "core/frontmatter/yaml_value.h"

namespace penrook {

namespace {

// The order matters: index 0 is the name and 1 the description in the arrays `given` and `read`
// too, and the name is written first, so that a new description can be placed after it.
constexpr std::array<std::string_view, 2> kBarKeys = {"name", "description"};
constexpr std::size_t kWrapWidth = 80;

using Style = YamlPair::Style;

// On the last line this gives text.size(), which callers compare with the size to learn whether a
// line break follows. Under CR LF the CR stays inside the line, hence without_cr.
std::size_t line_end(std::string_view text, std::size_t at) {
  const std::size_t lf = text.find('\n', at);
  return lf == std::string_view::npos ? text.size() : lf;
}

std::string_view without_cr(std::string_view s) {
  return s.ends_with('\r') ? s.substr(0, s.size() - 1) : s;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Nothing but white space, or white space and a comment.
bool only_comment(std::string_view rest) {
  const std::size_t b = rest.find_first_not_of(" \t");
  return b == std::string_view::npos || rest[b] == '#';
}

// The comment that ends a block scalar's header line, with the white space before it.
std::string_view header_comment(std::string_view header) {
  // The scan starts at 1 because the indicator stands at 0, and a `#` counts only after a space or
  // tab. For `|-  # note` the `#` is at 4, `from` walks back to 2, and the result is `  # note`
  // with both spaces.
  for (std::size_t i = 1; i < header.size(); ++i) {
    if (header[i] == '#' && (header[i - 1] == ' ' || header[i - 1] == '\t')) {
      std::size_t from = i;
      while (from > 0 && (header[from - 1] == ' ' || header[from - 1] == '\t')) --from;
      return header.substr(from);
    }
  }
  return {};
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so `é`, two bytes long,
// counts as one.
std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The bytes [from, to) of the content that a new value replaces. `comment` goes on a block
// scalar's header line, and `after` follows the new text to put back what the range swallowed,
// such as a line break.
struct Region {
  std::size_t from = 0, to = 0;
  std::string comment, after;
};

std::string splice(std::string_view content, const Region& r, std::string_view text) {
  std::string out(content.substr(0, r.from));
  out += text;
  out += content.substr(r.to);
  return out;
}

// The texts of `content` with the pair's value replaced, best style first.
std::vector<std::string> replacements(std::string_view content, const YamlPair& pair,
                                      std::string_view value, std::string_view eol) {
  const bool block_scalar = pair.style == Style::literal || pair.style == Style::folded;
  const std::size_t at = pair.value_start, end = pair.value_end;
  // A value that starts right after the colon, as in an empty `name:`, has no white space before
  // it, so a space is put in; without it `name:x` would not read as a key and a value.
  const std::string lead = at > 0 && is_space(content[at - 1]) ? "" : " ";
  Region inline_region{at, end, "", ""};
  std::optional<Region> block_region;
  if (block_scalar || pair.style == Style::block) {
    // The range of such a value can run past its last line break, so `tail` puts one back. An
    // inline value has no header line and takes the comment behind it: `k: | # note` over `  text`
    // becomes `k: "text" # note`.
    const std::string_view header = without_cr(content.substr(at, line_end(content, at) - at));
    const std::string comment(block_scalar ? header_comment(header) : std::string_view());
    const std::string tail(end > 0 && content[end - 1] == '\n' ? eol : std::string_view());
    inline_region.after = comment + tail;
    block_region = Region{at, end, comment, tail};
  } else {
    const std::size_t rest_end = line_end(content, end);
    const std::string_view rest = without_cr(content.substr(end, rest_end - end));
    const bool ends = rest_end < content.size();
    // A block scalar needs the rest of the line for its header, so one is offered only where
    // nothing but a comment follows. The comment moves up to the header: `k: x # note` becomes `k:
    // | # note` with the body below. After text such as `, b: 1}` block_region stays unset and the
    // block styles are skipped.
    if (only_comment(rest)) {
      block_region = Region{at, ends ? rest_end + 1 : rest_end, std::string(trim_end(rest)),
                            std::string(ends ? eol : std::string_view())};
    }
  }

  // A block scalar keeps its indentation; a folded one wraps at its longest line.
  std::size_t indent = pair.key_column + 2;
  std::size_t width = kWrapWidth;
  std::vector<std::string_view> body_lines;  // the block scalar's lines with text
  std::vector<std::string> old_lines;        // a folded block's lines, when all sit at its indent
  if (block_scalar) {
    const std::size_t header_end = line_end(content, at);
    const std::string_view header = content.substr(at, header_end - at);
    // The indentation digit and the chomping sign may come in either order, `|2-` or `|-2`, so
    // both places after the indicator are looked at.
    std::size_t digit = 0;
    for (std::size_t i = 1; i < header.size() && i < 3; ++i) {
      if (header[i] >= '1' && header[i] <= '9') digit = static_cast<std::size_t>(header[i] - '0');
    }
    std::optional<std::size_t> found;
    for (std::size_t l = header_end + 1; l < end;) {
      const std::size_t e = line_end(content, l);
      const std::string_view line = without_cr(content.substr(l, std::min(e, end) - l));
      const std::size_t b = line.find_first_not_of(' ');
      // Lines of only spaces and tabs give no indentation. Tabs do not count toward `found`, since
      // YAML indents with spaces alone.
      if (b != std::string_view::npos && line.find_first_not_of(" \t") != std::string_view::npos) {
        if (!found) found = b;
        body_lines.push_back(line);
      }
      l = e + 1;
    }
    // The digit counts from the key's column: `|4` under a key at column 2 puts the text at 6.
    // Without a digit the first line with text decides, and with no usable line the indentation
    // stays two past the key.
    if (digit) {
      indent = pair.key_column + digit;
    } else if (found && *found > pair.key_column) {
      indent = *found;
    }
    // Widths include the indentation: a text of 96 code points at indent 4 raises the width from
    // 80 to 100, while shorter lines leave it at 80.
    for (const std::string_view line : body_lines) {
      const std::string_view text = trim_end(line.substr(line.find_first_not_of(" \t")));
      width = std::max(width, code_points(text) + indent);
    }
    // The old lines are kept only when each starts exactly at the indentation, because YAML does
    // not fold the breaks around deeper lines.
    if (pair.style == Style::folded &&
        std::all_of(body_lines.begin(), body_lines.end(), [&](std::string_view line) {
          return line.size() > indent && line.find_first_not_of(' ') == indent;
        })) {
      for (const std::string_view line : body_lines) {
        old_lines.emplace_back(trim_end(line.substr(indent)));
      }
    }
  }

  const bool multi_line = value.find('\n') != std::string_view::npos;
  // The styles to try, nearest to the present one first. '\0' fills the place of a style that does
  // not apply and yields no candidate. Each list ends in 'd', which can escape what the other
  // styles cannot hold: a single-quoted pair given two lines tries 's', '|', 'd', and given one
  // line 's', 'd'.
  std::vector<char> kinds;  // 'p' plain, 's' single, 'd' double, '|' and '>'
  switch (pair.style) {
    case Style::double_quoted:
    case Style::alias:
      kinds = {'d'};
      break;
    case Style::single_quoted:
      kinds = {'s', multi_line ? '|' : '\0', 'd'};
      break;
    case Style::literal:
      kinds = {'|', 'd'};
      break;
    case Style::folded:
      kinds = {'>', multi_line ? '|' : '\0', 'd'};
      break;
    default:
      kinds = {'p', multi_line ? '|' : '\0', 'd'};
  }
  std::vector<std::string> out;
  for (const char kind : kinds) {
    if (kind == '|' || kind == '>') {
      if (!block_region) continue;
      const auto scalar = block_scalar_text(kind, value, indent, pair.key_column, eol, width,
                                            kind == '>' ? old_lines : std::vector<std::string>{});
      if (!scalar) continue;
      out.push_back(splice(content, *block_region,
                           lead + scalar->header + block_region->comment + std::string(eol) +
                               scalar->body + block_region->after));
      continue;
    }
    // Stays empty for '\0' and for a value that is not safe as plain text, and then no candidate
    // is added.
    std::optional<std::string> text;
    if (kind == 'p') {
      if (is_plain_safe(value)) text = std::string(value);
    } else if (kind == 's') {
      text = single_quoted(value);
    } else if (kind == 'd') {
      text = double_quoted(value);
    }
    if (text) out.push_back(splice(content, inline_region, lead + *text + inline_region.after));
  }
  return out;
}

// The texts of a new `key: value` line at `column`, best style first.
std::vector<std::string> pair_texts(std::string_view key, std::string_view value,
                                    std::size_t column, std::string_view eol) {
  // The double-quoted form is added without a condition, so the list is never empty. A value with
  // a line break is offered before that as a literal block, indented two past the key.
  const std::string start = std::string(column, ' ') + std::string(key) + ": ";
  std::vector<std::string> out;
  if (is_plain_safe(value)) out.push_back(start + std::string(value));
  if (value.find('\n') != std::string_view::npos) {
    if (auto block = block_scalar_text('|', value, column + 2, column, eol)) {
      out.push_back(start + block->header + std::string(eol) + block->body);
    }
  }
  out.push_back(start + double_quoted(value));
  return out;
}

// The texts of `content` with a line for the missing key: the name before the first
// line, the description right after the name's value or else at the end.
std::vector<std::string> insertions(std::string_view content, const YamlLayout& layout,
                                    std::string_view key, std::string_view value,
                                    std::string_view eol) {
  // A flow mapping at the top has no lines of its own to add a key to. With no candidates
  // set_yaml_value gives nothing, and write_frontmatter_values falls back to the line rule.
  if (layout.flow_top) return {};
  // Keys of one block mapping must share a column, so the new key takes that of the first pair.
  const std::size_t column = layout.pairs.empty() ? 0 : layout.pairs.front().key_column;
  const YamlPair* name = key == "description" ? layout.find("name") : nullptr;
  std::vector<std::string> out;
  for (const std::string& line : pair_texts(key, value, column, eol)) {
    std::string text;
    if (content.empty()) {
      text = line;
    } else if (key == "name") {
      text = line + std::string(eol) + std::string(content);
    } else if (!name) {
      text = std::string(content) + std::string(eol) + line;
    } else {
      // If the name's value ends just past a line break, the new line goes right there. Otherwise
      // it goes after the whole line, so that a comment behind the name stays with it: `name: a #
      // x` keeps its comment and the description starts below.
      const std::size_t after = std::max(name->value_end, name->key_end);
      if (after > 0 && content[after - 1] == '\n') {
        text = std::string(content.substr(0, after)) + line + std::string(eol) +
               std::string(content.substr(after));
      } else if (const std::size_t e = line_end(content, after); e == content.size()) {
        text = std::string(content) + std::string(eol) + line;
      } else {
        text = std::string(content.substr(0, e + 1)) + line + std::string(eol) +
               std::string(content.substr(e + 1));
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The pairs of a layout other than `key`, as data, in order.
std::vector<std::pair<std::string, std::string>> other_data(const YamlLayout& layout,
                                                            std::string_view key) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const YamlPair& p : layout.pairs) {
    // The rest keeps its order and its repeats, so comparing two such lists shows a pair that was
    // lost, added, moved or altered.
    if (p.scalar_key && p.key == key) continue;
    out.emplace_back(p.scalar_key ? p.key : "?" + std::to_string(p.key_start), p.data);
  }
  return out;
}

// Whether YAML reads `content` (a block's content) without fault.
bool valid_content(std::string_view content) {
  return std::holds_alternative<YamlFrontmatter>(
      read_yaml_frontmatter(std::string(content) + "\n"));
}

// A value that is not a scalar counts as empty text, so repair accepts it only where an empty
// value is wanted.
std::string value_text(const YamlKeyValue& v) {
  return v.kind == YamlKeyValue::Kind::scalar ? v.text : std::string();
}

// A value that the line rule and every YAML reader read back as it stands: plain where
// that is safe and the line after it would not continue it, else in quotes.
std::string line_value(std::string_view value, bool continued) {
  // A quoted value ends at its closing quote, while a plain one would take in the line below. With
  // `  more` underneath, `abc` is therefore written as `"abc"`.
  if (!continued && is_plain_safe(value)) return std::string(value);
  if (value.find_first_of("\"\\\n\r") == std::string_view::npos &&
      double_quoted(value).size() == value.size() + 2) {
    return "\"" + std::string(value) + "\"";
  }
  return double_quoted(value);
}

bool is_blank(std::string_view s) {
  return trim_script_space(s).empty();
}

std::string replace_content(std::string_view text, const FrontmatterBlock& block,
                            std::string_view content) {
  std::string out(text.substr(0, block.content_at));
  out += content;
  out += text.substr(block.content_at + block.content_size);
  return out;
}

}  // namespace

// Returns nothing when the content has no readable layout or no candidate passes reads_back, and
// the caller then chooses between the line rule and an error. Setting a missing key to an empty
// value returns the content unchanged, but an existing key is emptied in place.
std::optional<std::string> set_yaml_value(std::string_view content, std::string_view key,
                                          std::string_view value, std::string_view eol) {
  const std::optional<YamlLayout> layout = read_yaml_layout(content);
  if (!layout) return std::nullopt;
  const YamlPair* pair = layout->find(key);
  if (!pair && value.empty()) return std::string(content);
  // The content ends without the line break that ends its last line in the file; it is
  // read back with it, as the file reads (a block scalar's clip chomping keeps it).
  const std::optional<YamlLayout> whole = read_yaml_layout(std::string(content) + std::string(eol));
  if (!whole) return std::nullopt;
  const auto before = other_data(*whole, key);
  const auto reads_back = [&](const std::string& text) {
    const std::optional<YamlLayout> read = read_yaml_layout(text + std::string(eol));
    // A replacement can parse and still swallow or change a neighbour, so the other pairs must
    // match the earlier reading before the key itself is looked at.
    if (!read || other_data(*read, key) != before || !valid_content(text)) return false;
    const YamlPair* got = read->find(key);
    // An alias, block or flow style is refused even if `value` compares equal, so the text must
    // hold the value itself as a scalar.
    return got && got->style != Style::alias && got->style != Style::block &&
           got->style != Style::flow && got->value == value;
  };
  const std::vector<std::string> candidates = pair ? replacements(content, *pair, value, eol)
                                                   : insertions(content, *layout, key, value, eol);
  for (const std::string& text : candidates)
    if (reads_back(text)) return text;
  return std::nullopt;
}

// Edits by lines without parsing YAML, so it works on blocks that YAML rejects. It gives a text in
// each case and does not verify it; the callers must read it back.
std::string set_line_value(std::string_view content, std::string_view key, std::string_view value,
                           std::string_view eol) {
  const std::vector<ContentLine> lines = split_content_lines(content);
  std::optional<LineEntry> entry;
  // Later matches overwrite earlier ones, because the line rule lets the last name or description
  // win. Changing an earlier duplicate would leave the value read unchanged.
  for (LineEntry& e : line_rule_entries(content))
    if (e.bar && e.key == key) entry = std::move(e);
  // The end leaves out the line's break, so text put in here is followed by the break already in
  // the content.
  const auto end_of = [&](std::size_t l) { return lines[l].start + lines[l].text.size(); };
  // Would the first line with text after line `l` (-1: before the first) carry on a
  // plain value there?
  const auto continued = [&](std::ptrdiff_t l) {
    // Blank lines do not end a plain value, so they are passed over and the first line with text
    // decides. `  more` and a bare `word` carry the value on; `key: x` and `# note` do not.
    for (auto i = static_cast<std::size_t>(l + 1); i < lines.size(); ++i) {
      const std::string_view t = lines[i].text;
      if (is_blank(t)) continue;
      return t[0] == ' ' || t[0] == '\t' || !(starts_line_entry(t) || t[0] == '#');
    }
    return false;
  };
  const std::string head = std::string(key) + ": ";
  if (entry) {
    // The entry's lines from first to last are replaced together, so no continuation line of the
    // old value is left behind to join the new one.
    const std::string line =
        head + line_value(value, continued(static_cast<std::ptrdiff_t>(entry->last)));
    return std::string(content.substr(0, lines[entry->first].start)) + line +
           std::string(content.substr(end_of(entry->last)));
  }
  if (value.empty()) return std::string(content);
  if (content.empty()) return head + line_value(value, false);
  if (key == "name")
    return head + line_value(value, continued(-1)) + std::string(eol) + std::string(content);
  // Again the last name entry counts. The description goes after its final line, or after the
  // content's last line when there is no name: `name: a`, `x: 1` becomes `name: a`, `description:
  // d`, `x: 1`.
  std::optional<std::size_t> name_last;
  for (const LineEntry& e : line_rule_entries(content))
    if (e.bar && e.key == "name") name_last = e.last;
  const std::size_t at = name_last ? *name_last : lines.size() - 1;
  const std::string line = head + line_value(value, continued(static_cast<std::ptrdiff_t>(at)));
  return std::string(content.substr(0, end_of(at))) + std::string(eol) + line +
         std::string(content.substr(end_of(at)));
}

// An unset value leaves its key alone, while a set but empty one is written as empty. Without a
// block, a new one is made only if some given value is not empty.
Result<std::string> write_frontmatter_values(std::string_view text,
                                             const FrontmatterValues& values) {
  const std::array<const std::optional<std::string>*, 2> given = {&values.name,
                                                                  &values.description};
  const std::optional<FrontmatterBlock> block = find_frontmatter_block(text);
  if (!block) {
    const bool any =
        std::any_of(given.begin(), given.end(), [](auto* v) { return *v && !(*v)->empty(); });
    if (!any) return std::string(text);
    std::string_view body = text;
    std::string bom;
    // The byte order mark must stay the first bytes of the file, so it is taken off the body and
    // put before the new `---`.
    if (body.starts_with("\xEF\xBB\xBF")) {
      bom = "\xEF\xBB\xBF";
      body.remove_prefix(3);
    }
    // A single CR LF anywhere in the body makes the new block use CR LF.
    const std::string_view eol = body.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string content;
    for (std::size_t k = 0; k < kBarKeys.size(); ++k) {
      if (!*given[k] || (*given[k])->empty()) continue;
      auto next = set_yaml_value(content, kBarKeys[k], **given[k], eol);
      if (!next) return Error{translate(kCannotWriteText.data())};
      content = std::move(*next);
    }
    std::string out = bom + "---" + std::string(eol) + content + std::string(eol) + "---" +
                      std::string(eol) + std::string(body);
    const SkillFrontmatter back = read_skill_frontmatter(out);
    if ((values.name && back.name != values.name.value_or("")) ||
        (values.description && back.description != values.description.value_or(""))) {
      return Error{translate(kCannotWriteText.data())};
    }
    return out;
  }

  const SkillFrontmatter fm = read_skill_frontmatter(text);
  const std::array<const std::string*, 2> read = {&fm.name, &fm.description};
  std::string content(text.substr(block->content_at, block->content_size));
  bool changed = false;
  for (std::size_t k = 0; k < kBarKeys.size(); ++k) {
    // A value that already reads as wanted is not rewritten, which keeps its quoting, wrapping and
    // comments.
    if (!*given[k] || **given[k] == *read[k]) continue;
    changed = true;
    std::optional<std::string> next;
    if (fm.valid_yaml()) next = set_yaml_value(content, kBarKeys[k], **given[k], block->eol);
    // Serves blocks that are not valid YAML and those that set_yaml_value declines, such as a flow
    // mapping. It gives a text each time, so `next` is set when it is moved from. The second key
    // then works on the content the first one changed.
    if (!next) next = set_line_value(content, kBarKeys[k], **given[k], block->eol);
    content = std::move(*next);
  }
  if (!changed) return std::string(text);
  std::string out = replace_content(text, *block, content);
  const SkillFrontmatter back = read_skill_frontmatter(out);
  for (std::size_t k = 0; k < kBarKeys.size(); ++k) {
    // Both keys are checked, also one that was not given: it must still read as before, since an
    // edit to the name could otherwise disturb the description.
    const std::string& want = *given[k] ? **given[k] : *read[k];
    const std::string& got = k == 0 ? back.name : back.description;
    if (got != want) return Error{translate(kCannotWriteText.data())};
  }
  // The line rule's fallback can produce text that reads right but is no longer YAML. A block that
  // was valid must stay so; one that was not may remain as it was.
  if (fm.valid_yaml() && !back.valid_yaml()) return Error{translate(kCannotWriteText.data())};
  return out;
}

// Given values take the place of those read from the block. A text is returned only if its block
// parses as YAML with exactly the resulting name and description.
Result<std::string> repair_frontmatter(std::string_view text, const FrontmatterValues& values) {
  const std::optional<FrontmatterBlock> block = find_frontmatter_block(text);
  if (!block) return Error{_("The file has no frontmatter block to repair.")};
  const SkillFrontmatter fm = read_skill_frontmatter(text);
  if (fm.valid_yaml()) return Error{_("The frontmatter block is valid YAML already.")};
  const std::string name = values.name.value_or(fm.name);
  const std::string description = values.description.value_or(fm.description);
  const std::string_view eol = block->eol;

  std::string content(text.substr(block->content_at, block->content_size));
  // With `lenient` set these fixes are skipped, and only the rewrites and the indenting of quoted
  // lines below are tried.
  if (!fm.lenient) {
    // Tabs that indent a line become two spaces each.
    std::string spaced;
    // Only the tabs that begin a line are changed, two of them to four spaces; a tab after other
    // text stays. The loop also runs once for empty content and leaves at the last line, which has
    // no LF.
    for (std::size_t at = 0; at <= content.size();) {
      const std::size_t lf = content.find('\n', at);
      const std::size_t end = lf == std::string::npos ? content.size() : lf + 1;
      std::size_t tabs = 0;
      while (at + tabs < end && content[at + tabs] == '\t') ++tabs;
      spaced.append(2 * tabs, ' ');
      spaced.append(content, at + tabs, end - at - tabs);
      if (lf == std::string::npos) break;
      at = end;
    }
    content = std::move(spaced);

    // Split only now, because replacing tabs moved the offsets. The line views point into
    // `content`, which must not change until `fixed` is complete.
    const std::vector<ContentLine> lines = split_content_lines(content);
    const std::vector<LineEntry> entries = line_rule_entries(content);
    std::set<std::size_t> drop;
    // For each line, the index of the entry whose value is to be quoted there. `last` holds the
    // index of the winning name entry at 0 and of the winning description entry at 1.
    std::vector<std::optional<std::size_t>> quote(lines.size());
    std::array<std::optional<std::size_t>, 2> last;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].bar) last[entries[i].key == "name" ? 0 : 1] = i;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const LineEntry& e = entries[i];
      // YAML wants keys to be unique, so all lines of an overridden name or description go and the
      // winning entry stays. Of the other entries only plain ones on a single line are quoted:
      // `title: a: b` becomes `title: "a: b"`.
      if (e.bar && last[e.key == "name" ? 0 : 1] != i) {
        for (std::size_t l = e.first; l <= e.last; ++l) drop.insert(l);
      } else if (!e.bar && e.style == LineEntry::Style::plain && e.first == e.last &&
                 !e.value.empty() &&
                 (std::string_view("*&!%@`").find(e.value[0]) != std::string_view::npos ||
                  e.value.find(": ") != std::string::npos)) {
        // A plain value that YAML refuses or reads as an alias, anchor or tag.
        quote[e.first] = i;
      }
    }
    std::string fixed;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (drop.contains(l)) continue;
      const std::size_t end = l + 1 < lines.size() ? lines[l + 1].start : content.size();
      if (quote[l]) {
        const LineEntry& e = entries[*quote[l]];
        fixed += e.key + ": " + double_quoted(e.value);
        // Copies the line's own break after the quoted value, so LF and CR LF stay as they were;
        // the last line has none.
        fixed += content.substr(lines[l].start + lines[l].text.size(),
                                end - lines[l].start - lines[l].text.size());
      } else {
        fixed += content.substr(lines[l].start, end - lines[l].start);
      }
    }
    // The content ends without a line break. When its last line is dropped, the line before it
    // would bring one along: `a`, CR LF, `b` without `b` must leave just `a`. LF is taken off
    // first, then CR.
    if (drop.contains(lines.size() - 1)) {
      if (fixed.ends_with('\n')) fixed.pop_back();
      if (fixed.ends_with('\r')) fixed.pop_back();
    }
    content = std::move(fixed);
  }

  // The name and description are written anew only where they need it.
  const auto holds = [&](const std::string& candidate) {
    const auto read = read_yaml_frontmatter(candidate + "\n");
    const auto* top = std::get_if<YamlFrontmatter>(&read);
    return top && value_text(top->name) == name && value_text(top->description) == description;
  };
  // Ordered from no rewrite to both, so a value that already reads right keeps its form. If only
  // the description is at fault, the third try is the first to hold.
  const std::array<std::vector<std::string_view>, 4> rewrites = {
      std::vector<std::string_view>{}, {"name"}, {"description"}, {"name", "description"}};
  for (const auto& keys : rewrites) {
    // Each try starts from the fixed content again, so a rewrite from a failed try does not carry
    // over.
    std::string candidate = content;
    for (const std::string_view key : keys) {
      candidate = set_line_value(candidate, key, key == "name" ? name : description, eol);
    }
    // Done on each candidate, even the one with no rewrites, because a quoted value that goes on
    // at the first column can be the only thing strict YAML rejects.
    candidate = indent_quoted_lines(candidate).text;
    if (holds(candidate)) return replace_content(text, *block, candidate);
  }
  return Error{translate(kNoRepairText.data())};
}

}  // namespace penrook
