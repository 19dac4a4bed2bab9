// The commands by which the pages and other tools ask the core's rules about a skill:
// frontmatter_read, frontmatter_edit, frontmatter_repair and lint_skill_text, with
// their arguments as JSON and their answers read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/skills/skill_lint.h"
#include "test_support.h"

namespace penrook {
namespace {

using nlohmann::json;
using testing::CommandRunner;
using testing::TempDir;
using testing::write_text;

json answer(CommandRunner& runner, std::string_view name, const json& args) {
  const auto out = runner.run(name, args.dump());
  EXPECT_TRUE(out) << name << ": " << (out ? "" : out.error());
  return out ? json::parse(*out) : json();
}

TEST(RuleCommands, FrontmatterReadGivesTheBlockAndItsValues) {
  CommandRunner runner;
  const json valid =
      answer(runner, "frontmatter_read",
             {{"text", "---\nname: a\ndescription: yes\nlicense: MIT\n---\nbody\n"}});
  EXPECT_EQ(valid.at("block"), true);
  EXPECT_EQ(valid.at("valid_yaml"), true);
  EXPECT_EQ(valid.at("name"), "a");
  EXPECT_EQ(valid.at("description"), "yes");  // text, never a boolean
  EXPECT_EQ(valid.at("error"), nullptr);
  EXPECT_EQ(valid.at("other_keys"), 1);

  const json invalid = answer(runner, "frontmatter_read",
                              {{"text", "---\nname: a\ndescription: Use when: x\n---\n"}});
  EXPECT_EQ(invalid.at("valid_yaml"), false);
  EXPECT_EQ(invalid.at("description"), "Use when: x");
  EXPECT_EQ(invalid.at("error").at("line"), 3);

  const json none = answer(runner, "frontmatter_read", {{"text", "# Only a body\n"}});
  EXPECT_EQ(none.at("block"), false);
  EXPECT_EQ(none.at("valid_yaml"), false);
}

TEST(RuleCommands, FrontmatterEditChangesOnlyTheValuesGiven) {
  CommandRunner runner;
  const std::string text = "---\nname: a # keep\ndescription: old\n---\nbody\n";
  EXPECT_EQ(answer(runner, "frontmatter_edit", {{"text", text}, {"description", "yes"}}),
            "---\nname: a # keep\ndescription: \"yes\"\n---\nbody\n");
  EXPECT_EQ(answer(runner, "frontmatter_edit", {{"text", text}, {"name", nullptr}}), text);
  EXPECT_EQ(answer(runner, "frontmatter_edit", {{"text", "body\n"}, {"name", "new-skill"}}),
            "---\nname: new-skill\n---\nbody\n");
  EXPECT_FALSE(runner.run("frontmatter_edit", R"({"name": "a"})"));  // no text
}

TEST(RuleCommands, FrontmatterRepairGivesTheTextOrAnError) {
  CommandRunner runner;
  EXPECT_EQ(answer(runner, "frontmatter_repair",
                   {{"text", "---\nname: a\ndescription: Use when: asked\n---\nbody\n"}}),
            "---\nname: a\ndescription: \"Use when: asked\"\n---\nbody\n");
  // With the bar's values, as the page repairs what it shows.
  EXPECT_EQ(answer(runner, "frontmatter_repair",
                   {{"text", "---\nname: a\ndescription: Use when: asked\n---\n"},
                    {"description", "Shown: now"}}),
            "---\nname: a\ndescription: \"Shown: now\"\n---\n");
  const auto refused =
      runner.run("frontmatter_repair", json{{"text", "---\nname: a\n---\n"}}.dump());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("valid YAML already"), std::string::npos);
}

TEST(RuleCommands, LintSkillTextChecksUnsavedTextAgainstItsFolder) {
  TempDir dir;
  write_text(dir / "demo-skill/present.md", "x");
  CommandRunner runner;
  const std::string text =
      "---\nname: other\ndescription: Does it.\n---\n[a](present.md) [b](absent.md)\n";
  const json problems = answer(runner, "lint_skill_text",
                               {{"text", text}, {"folder", (dir / "demo-skill").string()}});
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].at("rule"), "name-folder");
  EXPECT_EQ(problems[0].at("text"), skill_problem("name-folder", {{"folder", "demo-skill"}}).text);
  EXPECT_EQ(problems[1].at("rule"), "broken-link");
  EXPECT_EQ(problems[1].at("severity"), "warning");
  EXPECT_EQ(problems[1].at("field"), "body");
  // Without a folder neither the folder rule nor the links apply.
  EXPECT_EQ(answer(runner, "lint_skill_text", {{"text", text}}), json::array());
}

}  // namespace
}  // namespace penrook
