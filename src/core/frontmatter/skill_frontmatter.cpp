#include "core/frontmatter/skill_frontmatter.h"

#include "core/frontmatter/frontmatter_lines.h"

#include <cstddef>
#include <variant>

namespace penrook {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length in bytes of the script white-space character that starts `s`, or 0.
std::size_t space_at_start(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (s.size() < 2) return 0;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b0 == 0xC2) return b1 == 0xA0 ? 2 : 0;  // U+00A0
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
    case 0xEF:  // U+FEFF
      return b1 == 0xBB && b2 == 0xBF ? 3 : 0;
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

struct Block {
  std::string_view content;  // what the page splits into lines
  std::string_view yaml;     // the content with the line break that ends its last line
  std::string_view body;     // the text after the block
};

std::optional<Block> find_block(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::size_t open = text.starts_with("---\n") ? 4 : text.starts_with("---\r\n") ? 5 : 0;
  if (open == 0) return std::nullopt;
  const std::size_t close = text.find("\n---", open);
  if (close == std::string_view::npos) return std::nullopt;
  const std::size_t end = close > open && text[close - 1] == '\r' ? close - 1 : close;
  std::string_view body = text.substr(close + 4);
  if (body.starts_with("\r\n")) {
    body.remove_prefix(2);
  } else if (body.starts_with('\n')) {
    body.remove_prefix(1);
  }
  return Block{text.substr(open, end - open), text.substr(open, close + 1 - open), body};
}

// The value of `line` when it matches the page's /^key:\s?(.*)$/. The pattern's "."
// takes neither CR nor U+2028/U+2029, though "\s?" may take one of them first.
std::optional<std::string_view> key_line_value(std::string_view line, std::string_view key) {
  if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ':') {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(key.size() + 1);
  const std::string_view dotted = rest.substr(space_at_start(rest));
  if (dotted.find('\r') != std::string_view::npos ||
      dotted.find("\xE2\x80\xA8") != std::string_view::npos ||
      dotted.find("\xE2\x80\xA9") != std::string_view::npos) {
    return std::nullopt;
  }
  return unquote_frontmatter_value(rest);
}

// A list or mapping is no text for the bar: its key line's own text stands in.
std::string value_or_line(const YamlKeyValue& value, std::optional<std::string_view> line_rest) {
  switch (value.kind) {
    case YamlKeyValue::Kind::scalar:
      return value.text;
    case YamlKeyValue::Kind::collection:
      return line_rest ? std::string(unquote_frontmatter_value(*line_rest)) : std::string();
    case YamlKeyValue::Kind::absent:
      break;
  }
  return {};
}

}  // namespace

std::string_view trim_script_space(std::string_view text) {
  while (std::size_t n = space_at_start(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_end(text)) text.remove_suffix(n);
  return text;
}

std::string_view unquote_frontmatter_value(std::string_view value) {
  value = trim_script_space(value);
  if (value.empty()) return value;
  const char first = value.front();
  if ((first == '"' || first == '\'') && value.back() == first) {
    return value.size() == 1 ? std::string_view() : value.substr(1, value.size() - 2);
  }
  return value;
}

std::optional<FrontmatterBlock> find_frontmatter_block(std::string_view text) {
  const std::optional<Block> block = find_block(text);
  if (!block) return std::nullopt;
  const auto offset = [&](std::string_view part) {
    return static_cast<std::size_t>(part.data() - text.data());
  };
  const std::size_t at = offset(block->content);
  return FrontmatterBlock{at, block->content.size(), block->yaml.size(),
                          text.substr(at - 2, 2) == "\r\n" ? "\r\n" : "\n", offset(block->body)};
}

bool is_frontmatter_key_line(std::string_view line, std::string_view key) {
  return key_line_value(line, key).has_value();
}

std::string_view frontmatter_body(std::string_view text) {
  const std::optional<Block> block = find_block(text);
  return block ? block->body : text;
}

SkillFrontmatter read_skill_frontmatter(std::string_view text) {
  SkillFrontmatter fm;
  const std::optional<Block> block = find_block(text);
  if (!block) return fm;
  fm.has_block = true;

  const LineRuleReading lines = read_line_rule(block->content);
  // Quoted values that go on at the first column are the one fault that lenient
  // readers forgive: with those lines indented, a block they accept is valid YAML.
  const IndentedQuotes indented = indent_quoted_lines(block->content);
  auto yaml = read_yaml_frontmatter(block->yaml);
  if (indented.line > 0) {
    const std::string retry_text =
        indented.text + std::string(block->yaml.substr(block->content.size()));
    auto retry = read_yaml_frontmatter(retry_text);
    if (std::holds_alternative<YamlFrontmatter>(retry)) {
      const auto& top = std::get<YamlFrontmatter>(retry);
      fm.name = value_or_line(top.name, lines.name_rest);
      fm.description = value_or_line(top.description, lines.description_rest);
      fm.other_keys = top.other_keys;
      fm.compatibility = top.compatibility;
      fm.metadata = top.metadata;
      fm.yaml_error = YamlError{indented.line + 1, std::string(kUnindentedQuote)};
      fm.lenient = true;
      return fm;
    }
    if (std::holds_alternative<YamlFrontmatter>(yaml)) yaml = std::move(retry);
  }
  if (auto* error = std::get_if<YamlError>(&yaml)) {
    fm.name = lines.name;
    fm.description = lines.description;
    fm.other_keys = lines.other_lines;
    fm.yaml_error = std::move(*error);
    ++fm.yaml_error->line;  // the opening "---" line
    return fm;
  }

  const auto& top = std::get<YamlFrontmatter>(yaml);
  fm.name = value_or_line(top.name, lines.name_rest);
  fm.description = value_or_line(top.description, lines.description_rest);
  fm.other_keys = top.other_keys;
  fm.compatibility = top.compatibility;
  fm.metadata = top.metadata;
  return fm;
}

}  // namespace penrook
