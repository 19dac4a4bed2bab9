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

TEST(RuleCommands, FrontmatterReadGivesTheEditorTheBlocksTextAndTheFieldsDescription) {
  CommandRunner runner;
  // The block's text runs to the line break after the closing marker; its content lies
  // between the markers; a clip-chomped block scalar's final line break is not shown.
  const json folded = answer(runner, "frontmatter_read",
                             {{"text",
                               "\xEF\xBB\xBF---\r\nname: a\r\ndescription: >\r\n  folded\r\n"
                               "  text\r\n---\r\n\r\nbody"}});
  EXPECT_EQ(folded.at("block_text"),
            "\xEF\xBB\xBF---\r\nname: a\r\ndescription: >\r\n  folded\r\n  text\r\n---\r\n");
  EXPECT_EQ(folded.at("content"), "name: a\r\ndescription: >\r\n  folded\r\n  text");
  EXPECT_EQ(folded.at("description"), "folded text\n");
  EXPECT_EQ(folded.at("field_description"), "folded text");
  for (const char* kept : {"|-", "|+", ">2-"}) {
    const json read =
        answer(runner, "frontmatter_read",
               {{"text", std::string("---\ndescription: ") + kept + "\n   x\n---\n"}});
    EXPECT_EQ(read.at("field_description"), read.at("description")) << kept;
  }
  const json none = answer(runner, "frontmatter_read", {{"text", "---\n---\nbody"}});
  EXPECT_EQ(none.at("block_text"), "");
}

TEST(RuleCommands, LintSkillTextChecksGivenValuesAsWrittenIn) {
  CommandRunner runner;
  const auto rules = [&](const json& args) {
    std::vector<std::string> out;
    for (const json& p : answer(runner, "lint_skill_text", args)) out.push_back(p.at("rule"));
    return out;
  };
  const std::string text = "---\nname: demo\ndescription: Does things.\n---\nbody\n";
  EXPECT_EQ(rules({{"text", text}, {"name", "Demo Skill"}}),
            (std::vector<std::string>{"name-characters"}));
  // "yes" typed into the field is written quoted: no other-type warning, as after a save.
  EXPECT_EQ(rules({{"text", text}, {"description", "yes"}}), std::vector<std::string>{});
  EXPECT_EQ(rules({{"text", "---\nname: demo\ndescription: yes\n---\n"}}),
            (std::vector<std::string>{"description-other-type"}));
  // A text without a block is checked with the block that the values would give it.
  EXPECT_EQ(rules({{"text", ""}, {"name", "x"}}),
            (std::vector<std::string>{"description-missing"}));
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
