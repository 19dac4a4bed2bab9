// The frontmatter reader beyond the shared fixture cases: where the block ends, the
// YAML reading's corners, the page's line rule for blocks that are not YAML, and
// where an error is reported.
#include "core/frontmatter/skill_frontmatter.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace penrook {
namespace {

enum class Reading { no_block, yaml, line_rule };

struct ReadCase {
  const char* label;
  std::string text;
  std::string name, description;
  Reading reading;
  int other_keys;
};

void expect_read(const ReadCase& c) {
  SCOPED_TRACE(c.label);
  const SkillFrontmatter fm = read_skill_frontmatter(c.text);
  EXPECT_EQ(fm.name, c.name);
  EXPECT_EQ(fm.description, c.description);
  EXPECT_EQ(fm.has_block, c.reading != Reading::no_block);
  EXPECT_EQ(fm.valid_yaml(), c.reading == Reading::yaml);
  EXPECT_EQ(fm.other_keys, c.other_keys);
}

constexpr auto kNone = Reading::no_block;
constexpr auto kYaml = Reading::yaml;
constexpr auto kLines = Reading::line_rule;

// clang-format off
const ReadCase kBlockCases[] = {
  {"no block", "# Title\nname: x\n", "", "", kNone, 0},
  {"block not at the start", "\n---\nname: x\n---\n", "", "", kNone, 0},
  {"unclosed block", "---\nname: x\ndescription: y\n", "", "", kNone, 0},
  {"opening marker followed by text", "---name: x\n---\n", "", "", kNone, 0},
  {"lone carriage return is no line break", "---\rname: x\n---\n", "", "", kNone, 0},
  {"adjacent markers and no later one: no block", "---\n---\nname: x\n", "", "", kNone, 0},
  {"adjacent markers: the second one opens the content", "---\n---\nname: x\n---\n", "x", "", kYaml, 0},
  {"blank block", "---\n\n---\n", "", "", kYaml, 0},
  {"byte order mark dropped once", "\xEF\xBB\xBF---\nname: x\n---\n", "x", "", kYaml, 0},
  {"second byte order mark is body text", "\xEF\xBB\xBF\xEF\xBB\xBF---\nname: x\n---\n", "", "", kNone, 0},
  {"closing marker may carry text", "---\nname: x\n----more\n", "x", "", kYaml, 0},
  {"closing marker at the end of the text", "---\nname: x\n---", "x", "", kYaml, 0},
  {"block ends at the first closing marker", "---\nname: x\n---\nname: y\n---\n", "x", "", kYaml, 0},
  // The last line keeps its line break, so a kept block scalar ends the same wherever it stands.
  {"last line keeps its CR LF", "---\r\nname: |+\r\n  x\r\n---\r\n", "x\n", "", kYaml, 0},
};

const ReadCase kYamlCases[] = {
  {"no type resolution", "---\nname: 0x1F\ndescription: ~\nversion: 1.0\n---\n", "0x1F", "~", kYaml, 1},
  {"tags leave the text", "---\nname: !!str tagged\ndescription: !!int 12\n---\n", "tagged", "12", kYaml, 0},
  {"quoted keys are the same keys", "---\n\"name\": a\n'description': b\n---\n", "a", "b", kYaml, 0},
  {"flow mapping at the top", "---\n{name: flow, description: \"in, braces\"}\n---\n", "flow", "in, braces", kYaml, 0},
  {"comments only", "---\n# a note\n\n---\n", "", "", kYaml, 0},
  {"collection as a key is another key", "---\nname: x\n? [a, b]\n: c\n---\n", "x", "", kYaml, 1},
  {"anchored value is no alias", "---\nname: &n anchored\nlicense: *n\n---\n", "anchored", "", kYaml, 1},
  {"list as the name: line rule for the name only",
   "---\nname:\n  - a\ndescription: >-\n  folded\n  text\n---\n", "", "folded text", kYaml, 0},
  {"duplicate key in another quoting style", "---\nname: a\n\"name\": b\n---\n", "a", "", kLines, 1},
  {"top level is a list", "---\n- name: x\n---\n", "", "", kLines, 1},
  {"top level is a scalar", "---\njust text\n---\n", "", "", kLines, 1},
};
// clang-format on

TEST(SkillFrontmatter, BlockBoundaries) {
  for (const auto& c : kBlockCases) expect_read(c);
}

TEST(SkillFrontmatter, YamlReading) {
  for (const auto& c : kYamlCases) expect_read(c);
}

// Blocks that are not YAML: the plain scalar "a: b" below makes each one invalid, and
// is one more non-blank line.
TEST(SkillFrontmatter, LineRuleMatchesThePage) {
  const auto invalid = [](const std::string& lines) {
    return "---\n" + lines + "bad: a: b\n---\n";
  };
  // clang-format off
  const ReadCase cases[] = {
    {"value trimmed and unquoted", invalid("name:    \"my-skill\"  \ndescription: 'does things'\n"), "my-skill", "does things", kLines, 1},
    {"no space after the colon", invalid("name:x\n"), "x", "", kLines, 1},
    {"key lines start at the first column", invalid("  name: indented\nName: capital\nnames: longer\n"), "", "", kLines, 4},
    {"later line wins, even empty", invalid("name: a\nname: b\ndescription: d\ndescription:\n"), "b", "", kLines, 1},
    {"lone quote unquotes to nothing", invalid("name: \"\ndescription: '\n"), "", "", kLines, 1},
    {"mixed quotes stay", invalid("name: \"x'\n"), "\"x'", "", kLines, 1},
    {"one pair removed, escapes read as YAML reads them", invalid("name: \"'x'\"\ndescription: \"a\\\"b\\x41\"\n"), "'x'", "a\"bA", kLines, 1},
    {"inside of the quotes not trimmed", invalid("name: \" x \"\n"), " x ", "", kLines, 1},
    {"CR LF lines lose the CR", "---\r\nname: x\r\nbad: a: b\r\n---\r\n", "x", "", kLines, 1},
    // The page's "." takes no CR, U+2028 or U+2029; its "\s?" may take the first.
    {"CR inside the value: no key line", invalid("name: a\rb\ndescription:\rd\n"), "", "d", kLines, 2},
    {"line separator inside the value: no key line", invalid("name: a\xE2\x80\xA8" "b\n"), "", "", kLines, 2},
    // The page's trim: U+3000 and U+FEFF are space, U+0085 is not.
    {"script white space", invalid("\xE3\x80\x80\n\xC2\x85\nname:\xE3\x80\x80x\xEF\xBB\xBF\n"), "x", "", kLines, 2},
    // Values read whole: a quote runs to its closing quote, a block scalar takes its
    // indented lines, a plain value the lines that start no key.
    {"quoted value over three lines", invalid("description: \"one\n  two\n\n  three \\\n  four\"\nname: q\n"), "q", "one two\nthree four", kLines, 1},
    {"single-quoted value over lines", invalid("name: 'it''s\nmine'\n"), "it's mine", "", kLines, 1},
    {"quote never closed: its line alone", invalid("name: \"open\nmore\n"), "\"open", "", kLines, 2},
    {"literal block, kept line breaks", invalid("description: |+\n  a\n   b\n\nname: n\n"), "n", "a\n b\n\n", kLines, 1},
    {"folded block, indentation indicator", invalid("description: >2-\n   x\n  y\n  z\n\n  w\n"), "", " x\ny z\nw", kLines, 1},
    {"plain value takes lines that start no key", invalid("description: one\n- two\n\tthree\n# note\nname: p\n"), "p", "one - two three", kLines, 2},
  };
  // clang-format on
  for (const auto& c : cases) expect_read(c);
}

TEST(SkillFrontmatter, ErrorSaysWhereInTheFile) {
  struct ErrorCase {
    const char* label;
    std::string text;
    int line;
    std::string message;
  };
  // clang-format off
  const ErrorCase cases[] = {
    {"plain value with a colon", "---\nname: x\ndescription: Use when: asked\n---\n", 3, "mapping values are not allowed in this context"},
    {"CR LF counts one line", "---\r\nname: x\r\ndescription: Use when: asked\r\n---\r\n", 3, "mapping values are not allowed in this context"},
    {"tab indentation", "---\nname: x\nmetadata:\n\tauthor: y\n---\n", 4, "found character that cannot start any token"},
    {"bytes that are not UTF-8", "---\nname: x\ndescription: \xFF\n---\n", 3, "invalid leading UTF-8 octet"},
    {"duplicate key", "---\nname: a\nlicense: MIT\nname: b\n---\n", 4, "duplicate key \"name\""},
    {"alias as the description", "---\nlicense: &l MIT\ndescription: *l\n---\n", 3, "\"description\" must not be an alias"},
    {"top level not a mapping", "---\n\n- a\n---\n", 3, "the top level is not a mapping"},
    {"content after the document's end", "---\nname: x\n...\nname: y\n---\n", 4, "did not find expected <document start>"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SkillFrontmatter fm = read_skill_frontmatter(c.text);
    ASSERT_TRUE(fm.yaml_error.has_value());
    EXPECT_EQ(fm.yaml_error->line, c.line);
    EXPECT_EQ(fm.yaml_error->message, c.message);
  }
}

// Within a block a second document needs its own "---" first, which would close the
// block, so the YAML reader meets one only when given a text of its own.
TEST(YamlFrontmatter, SecondDocumentIsAnError) {
  const auto read = read_yaml_frontmatter("name: a\n---\nname: b\n");
  ASSERT_TRUE(std::holds_alternative<YamlError>(read));
  EXPECT_EQ(std::get<YamlError>(read), (YamlError{2, "more than one document"}));
}

TEST(SkillFrontmatter, UnquoteIsThePagesUnquote) {
  struct UnquoteCase {
    std::string value, unquoted;
  };
  // clang-format off
  const UnquoteCase cases[] = {
    {"  \"x\" ", "x"}, {"'x'", "x"}, {"\"", ""}, {"'", ""}, {"\"\"", ""}, {"\"x'", "\"x'"},
    {"'\"x\"'", "\"x\""}, {"\"'x'\"", "'x'"}, {"\xC2\xA0x\xE2\x80\xAF", "x"},
    {"\xC2\x85x", "\xC2\x85x"}, {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(unquote_frontmatter_value(c.value), c.unquoted) << c.value;
}

}  // namespace
}  // namespace penrook
