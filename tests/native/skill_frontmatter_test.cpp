/*
 * Runs read_skill_frontmatter over a table of short texts and compares the name and description it
 * returns with the expected pair. Both values are checked for each row, so a row about one key
 * also shows that nothing leaks into the other. Together the rows fix the small grammar of the
 * reader: where a block opens and closes, how a key line is split, which quotes and spaces fall
 * away and which of two lines for one key counts. A separate test feeds it bytes that are not
 * UTF-8.
 */
#include "core/skill_frontmatter.h"

#include <gtest/gtest.h>

#include <string>

namespace penrook {
namespace {

// One row of the table. An empty name or description stands for a missing key as well as for an
// empty value, as the rows do not tell the two apart.
struct FrontmatterCase {
  const char* label;
  std::string text;
  std::string name, description;
};

// clang-format off
const FrontmatterCase kCases[] = {
  {"plain block", "---\nname: pdf\ndescription: Reads PDFs\n---\n# Body\n", "pdf", "Reads PDFs"},
  {"no block", "# Title\nname: x\n", "", ""},
  {"block not at the start", "\n---\nname: x\n---\n", "", ""},
  {"unclosed block", "---\nname: x\ndescription: y\n", "", ""},
  {"empty block: closing marker on the next line", "---\n---\nname: x\n", "", ""},
  {"blank block", "---\n\n---\n", "", ""},
  {"opening marker followed by text", "---name: x\n---\n", "", ""},
  {"lone carriage return is no line break", "---\rname: x\n---\n", "", ""},
  {"CR LF line breaks", "---\r\nname: x\r\ndescription: y\r\n---\r\nbody", "x", "y"},
  {"byte order mark dropped once", "\xEF\xBB\xBF---\nname: x\n---\n", "x", ""},
  {"second byte order mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF---\nname: x\n---\n", "", ""},
  {"closing marker may carry text", "---\nname: x\n----more\n", "x", ""},
  {"closing marker at end of text", "---\nname: x\n---", "x", ""},
  {"block ends at the first closing marker", "---\nname: x\n---\nname: y\n---\n", "x", ""},
  {"no space after colon", "---\nname:x\n---\n", "x", ""},
  {"value trimmed", "---\nname:    x y  \t\n---\n", "x y", ""},
  {"empty value", "---\nname:\ndescription:   \n---\n", "", ""},
  {"colon inside the value", "---\ndescription: Use when: always\n---\n", "", "Use when: always"},
  {"quotes removed", "---\nname: \"my-skill\"\ndescription: 'does things'\n---\n", "my-skill", "does things"},
  {"double quotes around single quotes lose both", "---\nname: \"'x'\"\n---\n", "x", ""},
  {"single quotes around double quotes keep the inner", "---\nname: '\"x\"'\n---\n", "\"x\"", ""},
  {"inside of quotes not trimmed", "---\nname: \" x \"\n---\n", " x ", ""},
  {"lone double quote stays", "---\nname: \"\n---\n", "\"", ""},
  {"lone single quote stays", "---\nname: '\n---\n", "'", ""},
  {"empty quotes give empty", "---\nname: \"\"\n---\n", "", ""},
  {"mixed quotes stay", "---\nname: \"x'\n---\n", "\"x'", ""},
  {"escapes stay", "---\nname: \"a\\\"b\"\n---\n", "a\\\"b", ""},
  {"later key line wins", "---\nname: a\ndescription: d1\nname: b\ndescription: d2\n---\n", "b", "d2"},
  {"later empty name line wins", "---\nname: a\nname:\n---\n", "", ""},
  {"indented key line counts", "---\nmetadata:\n  name: inner\n---\n", "inner", ""},
  {"keys are lower case", "---\nName: x\nDESCRIPTION: y\n---\n", "", ""},
  {"longer key is another key", "---\nnames: x\ndescriptions: y\n---\n", "", ""},
  {"Unicode space trimmed", "---\n\xC2\xA0name:\xE3\x80\x80x\xE2\x80\x83\xC2\x85\n---\n", "x", ""},
  {"non-breaking space inside kept", "---\nname: a\xC2\xA0" "b\n---\n", "a\xC2\xA0" "b", ""},
  {"multi-line value keeps its first line", "---\ndescription: >\n  more text\n---\n", "", ">"},
};
// clang-format on

TEST(SkillFrontmatter, ReadsNameAndDescription) {
  // EXPECT rather than ASSERT lets the rows after a failing one still run; the label tells which
  // row it was.
  for (const auto& c : kCases) {
    const SkillFrontmatter fm = read_skill_frontmatter(c.text);
    EXPECT_EQ(fm.name, c.name) << c.label;
    EXPECT_EQ(fm.description, c.description) << c.label;
  }
}

TEST(SkillFrontmatter, InvalidUtf8IsTakenAsText) {
  // The catalogue leaves such files out before reading them; the reader itself must
  // still cope, and treats the stray bytes as ordinary characters.
  const SkillFrontmatter fm = read_skill_frontmatter("---\nname: \xE2\x80 x \xFF\n---\n");
  // E2 80 also begins the em space E2 80 83, which the table expects to be trimmed. Here a plain
  // space cuts the sequence short, so the two bytes must stay, and so must the FF at the end.
  EXPECT_EQ(fm.name, "\xE2\x80 x \xFF");
}

}  // namespace
}  // namespace penrook
