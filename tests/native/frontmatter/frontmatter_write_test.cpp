// Writing the name and description into a block (the bar's edits, New Skill) and
// Repair, from the shared table in tests/fixtures/frontmatter_write, and the cases
// where the core and the editor page once gave different answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/frontmatter/frontmatter_lines.h"
#include "core/frontmatter/frontmatter_write.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_frontmatter.h"
#include "core/frontmatter/yaml_value.h"
#include "core/skills/new_skill.h"
#include "core/skills/skill_catalogue.h"
#include "core/skills/skill_fix.h"
#include "core/skills/skill_links.h"
#include "core/skills/skill_lint.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

const fs::path kWriteFixtures = PENROOK_FRONTMATTER_WRITE_FIXTURES;
const fs::path kReadFixtures = PENROOK_FRONTMATTER_FIXTURES;

nlohmann::json table() {
  return nlohmann::json::parse(read_text(kWriteFixtures / "cases.json"));
}

std::optional<std::string> optional_text(const nlohmann::json& c, const char* key) {
  if (!c.contains(key)) return std::nullopt;
  return c.at(key).get<std::string>();
}

TEST(FrontmatterWrite, EachEditOfTheTableWritesOnlyItsValue) {
  const nlohmann::json edits = table().at("edits");
  ASSERT_GE(edits.size(), 15u);
  for (const auto& c : edits) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    const FrontmatterValues values{optional_text(c, "name"), optional_text(c, "description")};
    const auto out = write_frontmatter_values(c.at("text").get<std::string>(), values);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c.at("expect").get<std::string>());
    // What was written reads back, and a valid block stays valid.
    const SkillFrontmatter back = read_skill_frontmatter(*out);
    if (values.name) EXPECT_EQ(back.name, *values.name);
    if (values.description) EXPECT_EQ(back.description, *values.description);
    if (read_skill_frontmatter(c.at("text").get<std::string>()).valid_yaml()) {
      EXPECT_TRUE(back.valid_yaml());
    }
  }
}

TEST(FrontmatterWrite, EachRepairOfTheTable) {
  const nlohmann::json repairs = table().at("repairs");
  for (const auto& c : repairs) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    const auto out = repair_frontmatter(c.at("text").get<std::string>());
    if (c.value("error", false)) {
      EXPECT_FALSE(out);
      continue;
    }
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c.at("expect").get<std::string>());
  }
}

// Every block of the reading fixtures that is not valid YAML either repairs into a
// valid block with the same name, description and body, or is refused.
TEST(FrontmatterWrite, RepairOfEachReadingFixtureKeepsItsValues) {
  int repaired = 0;
  for (const auto& c : nlohmann::json::parse(read_text(kReadFixtures / "cases.json"))) {
    if (c.at("yaml") != false) continue;
    SCOPED_TRACE(c.at("file").get<std::string>());
    const std::string text = read_text(kReadFixtures / c.at("file").get<std::string>());
    const auto out = repair_frontmatter(text);
    if (!out) continue;
    ++repaired;
    const SkillFrontmatter before = read_skill_frontmatter(text),
                           after = read_skill_frontmatter(*out);
    EXPECT_TRUE(after.valid_yaml());
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.description, before.description);
    EXPECT_EQ(frontmatter_body(*out), frontmatter_body(text));
    // Fix repairs the same way.
    EXPECT_EQ(fix_skill_text(text).value_or(""), *out);
  }
  EXPECT_GE(repaired, 8);
}

TEST(FrontmatterWrite, ValuesThatResolvingReadersTakeForAnotherType) {
  for (const char* v : {"yes", "No", "on", "OFF", "y", "true", "null", "~", "1", "-1.5", "0x1F",
                        "1e3", ".inf", "2024-01-02", "12:30", "<<"}) {
    SCOPED_TRACE(v);
    EXPECT_FALSE(plain_value_type(v).empty());
    EXPECT_FALSE(is_plain_safe(v));
  }
  for (const char* v : {"pdf-tools", "yesterday", "v1.2", "Use it.", "1st place", "监听"}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(plain_value_type(v).empty());
    EXPECT_TRUE(is_plain_safe(v));
  }
}

// Fix quotes a plain name or description that YAML 1.1 readers take for another type,
// changing that line alone; the check warns of it first.
TEST(FrontmatterWrite, FixQuotesAPlainValueOfAnotherType) {
  const std::string text = "---\nname: a\ndescription: yes  # sure\nlicense: MIT\n---\nbody\n";
  const auto problems = lint_skill_text(text, {});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rule, "description-other-type");
  EXPECT_EQ(problems[0].severity, SkillSeverity::warning);
  EXPECT_EQ(fix_skill_text(text).value_or(""),
            "---\nname: a\ndescription: \"yes\"  # sure\nlicense: MIT\n---\nbody\n");
  // Quoted already: nothing to warn of, nothing to fix.
  const std::string quoted = "---\nname: a\ndescription: 'yes'\n---\n";
  EXPECT_TRUE(lint_skill_text(quoted, {}).empty());
  EXPECT_FALSE(fix_skill_text(quoted));
}

// The drifts between the two copies of the rules, now each one answer.
TEST(RuleDrifts, NewSkillAndTheBarQuoteADescriptionOfYesAlike) {
  const std::string made = new_skill_text("a", "yes");
  EXPECT_NE(made.find("\ndescription: \"yes\"\n"), std::string::npos);
  const auto edited = write_frontmatter_values("---\nname: a\ndescription: x\n---\n", {{}, "yes"});
  ASSERT_TRUE(edited);
  EXPECT_NE(edited->find("\ndescription: \"yes\"\n"), std::string::npos);
  // Both escape with the one writer: a tab and a control character alike.
  const std::string odd = "tab\there \x01";
  EXPECT_NE(new_skill_text("a", odd).find(double_quoted(odd)), std::string::npos);
  EXPECT_EQ(double_quoted(odd), "\"tab\\there \\u0001\"");
}

TEST(RuleDrifts, AStrayPercentInALinkTargetIsKeptAsWritten) {
  const auto links = skill_links("[a](my%20notes%.md) [b](100%25.md)\n");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].target, "my%20notes%.md");
  EXPECT_EQ(links[0].path.value_or(""), "my notes%.md");
  EXPECT_EQ(links[1].path.value_or(""), "100%.md");
}

TEST(RuleDrifts, TheNameOrderLowerCasesCapitalSigmaAsSigma) {
  // No final form: the order compares letters, not spellings.
  EXPECT_EQ(skill_sort_key("ΟΔΟΣ"), "οδοσ");
  EXPECT_EQ(skill_sort_key("οδος"), "οδος");
  EXPECT_GT(skill_sort_key("ΟΔΟΣ"), skill_sort_key("οδος"));  // σ U+03C3 after ς U+03C2
}

TEST(RuleDrifts, ASurrogatePairEscapeIsOneCharacterALoneOneAnError) {
  const auto pair = read_yaml_frontmatter(
      "name: \"\\ud83d\\udcb0 money\"\nmetadata:\n  icon: \"\\ud83d\\udcb0\"\n  b: "
      "\"\\uD83D\\uDE00\"\n");
  ASSERT_TRUE(std::holds_alternative<YamlFrontmatter>(pair));
  EXPECT_EQ(std::get<YamlFrontmatter>(pair).name.text, "\xF0\x9F\x92\xB0 money");
  EXPECT_EQ(std::get<YamlFrontmatter>(pair).metadata, YamlFrontmatter::Metadata::map_of_texts);
  for (const char* lone : {"name: \"\\ud83d\"\n", "name: \"\\udcb0\\ud83d\"\n",
                           "name: \"\\ud83d x\"\n", "name: \"\\ud83d\\u0041\"\n"}) {
    SCOPED_TRACE(lone);
    EXPECT_TRUE(std::holds_alternative<YamlError>(read_yaml_frontmatter(lone)));
  }
  // In single quotes and plain scalars the escape is only text.
  const auto single = read_yaml_frontmatter("name: '\\ud83d'\n");
  ASSERT_TRUE(std::holds_alternative<YamlFrontmatter>(single));
  EXPECT_EQ(std::get<YamlFrontmatter>(single).name.text, "\\ud83d");
  // The line rule reads a pair as one character too.
  EXPECT_EQ(decode_quoted("\\ud83d\\udcb0", '"'), "\xF0\x9F\x92\xB0");
  // The whole file: the skill with such metadata is valid YAML.
  const SkillFrontmatter fm = read_skill_frontmatter(
      "---\nname: a\ndescription: d\nmetadata:\n  icon: \"\\ud83d\\udcb0\"\n---\n");
  EXPECT_TRUE(fm.valid_yaml());
}

}  // namespace
}  // namespace penrook
