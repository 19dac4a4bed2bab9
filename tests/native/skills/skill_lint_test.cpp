// The skill checks against the case table that the editor page's tests read too
// (tests/fixtures/skill_lint/cases.json), the rule table's texts, and the lint_skill
// command on a real folder.
#include "core/skills/skill_lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/bridge/commands.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Checks the rules at two levels: most tests hand text to lint_skill_text or skill_links in
// memory, and the last one goes through named commands that take and return JSON. What a text
// cannot tell about itself travels in a SkillPlace: the name of its folder and a callback that
// answers which linked paths are missing, so broken links can be tested without a disk. Results
// are compared as ordered lists, which makes the order of the reported problems part of what these
// tests fix.
const fs::path kCases = fs::path(PENROOK_SKILL_LINT_FIXTURES) / "cases.json";
const fs::path kRules = PENROOK_SKILL_RULES;

// Keeps order and repeats, so comparing with an expected list also checks how often a rule is
// reported.
std::vector<std::string> rules_of(const std::vector<SkillProblem>& problems) {
  std::vector<std::string> out;
  for (const SkillProblem& p : problems) out.push_back(p.rule);
  return out;
}

TEST(SkillLint, EachCaseOfTheSharedTableGivesItsRules) {
  const auto cases = nlohmann::json::parse(read_text(kCases));
  // A table that had lost its cases would let the loop pass without checking anything.
  ASSERT_GE(cases.size(), 40u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    SkillPlace place;
    if (c.contains("folder")) place.folder_name = c.at("folder").get<std::string>();
    std::set<std::string> files;
    if (c.contains("files")) {
      files = c.at("files").get<std::set<std::string>>();
      // The callback holds the set by reference, so files is declared outside this block to
      // outlive it until lint_skill_text runs. An empty "files" list makes each path asked about
      // missing, while a case without the key sets no callback.
      place.missing = [&files](const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const std::string& p : paths)
          if (!files.contains(p)) out.push_back(p);
        return out;
      };
    }
    EXPECT_EQ(rules_of(lint_skill_text(c.at("text").get<std::string>(), place)),
              c.at("rules").get<std::vector<std::string>>());
  }
}

TEST(SkillLint, MessagesComeFromTheSharedTableWithTheirValuesFilledIn) {
  // ordered_json keeps the keys in file order; plain json would sort them, and the comparison with
  // skill_rule_ids() would then miss the table's own order.
  const auto table = nlohmann::ordered_json::parse(read_text(kRules));
  std::vector<std::string> ids;
  for (const auto& [id, rule] : table.items()) ids.push_back(id);
  EXPECT_EQ(skill_rule_ids(), ids);

  SkillPlace place;
  place.folder_name = "pdf-filler";
  // One text breaks five rules: the capitals, the double hyphen and the folder name for the name,
  // 1,100 characters against 1,024 for the description, and 1,200 newlines for the body.
  const std::string text = "---\nname: Pdf--Filler\ndescription: " + std::string(1100, 'd') +
                           "\n---\n" + std::string(1200, '\n');
  const auto problems = lint_skill_text(text, place);
  ASSERT_EQ(rules_of(problems),
            (std::vector<std::string>{"name-characters", "name-double-hyphen", "name-folder",
                                      "description-too-long", "body-too-long"}));
  EXPECT_EQ(problems[2].text,
            "The name differs from the skill\u2019s folder name, \u201cpdf-filler\u201d.");
  EXPECT_EQ(problems[2].field, "name");
  EXPECT_EQ(problems[3].text, "The description has 1,100 characters; at most 1,024 are allowed.");
  EXPECT_EQ(problems[3].severity, SkillSeverity::error);
  EXPECT_EQ(problems[4].severity, SkillSeverity::warning);
  // The 27 characters end at the k after the semicolon, which pins the formatted count but not the
  // wording that follows.
  EXPECT_EQ(problems[4].text.substr(0, 27), "The body has 1,200 lines; k");

  // The YAML error names the file's line.
  const auto yaml = lint_skill_text("---\nname: a\ndescription: b: c\n---\n", {});
  ASSERT_EQ(rules_of(yaml), std::vector<std::string>{"invalid-yaml"});
  EXPECT_TRUE(yaml[0].text.starts_with("Frontmatter is not valid YAML (line 3): ")) << yaml[0].text;
}

TEST(SkillLint, LinksAreReadAsTheyAreWritten) {
  const auto links = skill_links(
      "[a](./refs/../refs/a.md) ![b](<img/b c.png> \"t\") [c](../out.md) [d](%E2%82%AC.md#x)\r\n"
      "   [e]: e.md\n    ```\n[f](f.md)\n");
  // Four spaces before the backquotes make no fence, so the last link counts.
  ASSERT_EQ(links.size(), 6u);
  EXPECT_EQ(*links[0].path, "refs/a.md");
  EXPECT_EQ(*links[1].path, "img/b c.png");
  // A target that climbs out of the folder is still listed, but has no path.
  EXPECT_FALSE(links[2].path.has_value());
  EXPECT_EQ(*links[3].path, "\u20AC.md");
  EXPECT_EQ(links[4].target, "e.md");
  EXPECT_EQ(links[5].target, "f.md");
}

TEST(SkillLint, CommandChecksTheFolderOnDisk) {
  TempDir home;
  const fs::path skill = home / "pdf-filler";
  write_text(
      skill / "SKILL.md",
      "---\nname: pdf-filler\ndescription: Fills forms.\n---\n[r](refs/r.md) [gone](gone.md)\n");
  write_text(skill / "refs/r.md", "r");
  testing::CommandRunner commands;
  auto result = commands.run("lint_skill", nlohmann::json{{"dir", skill.string()}}.dump());
  ASSERT_TRUE(result) << result.error();
  const auto problems = nlohmann::json::parse(*result);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["rule"], "broken-link");
  EXPECT_EQ(problems[0]["severity"], "warning");
  EXPECT_EQ(problems[0]["field"], "body");

  // A folder whose name differs, and a lower-case skill.md, are read too.
  fs::rename(skill, home / "other");
  // Uses the folder's new name, so the folder has to be renamed first.
  fs::rename(home / "other/SKILL.md", home / "other/skill.md");
  // filename() of a path with a trailing slash is empty, so this also covers a folder given in
  // that form.
  result = commands.run("lint_skill", nlohmann::json{{"dir", (home / "other/").string()}}.dump());
  ASSERT_TRUE(result) << result.error();
  EXPECT_NE(result->find("\"rule\":\"name-folder\""), std::string::npos) << *result;

  // No SKILL.md, a missing folder and a wrong argument are errors.
  EXPECT_EQ(commands.run("lint_skill", nlohmann::json{{"dir", home.str()}}.dump()).error(),
            "No SKILL.md in " + home.str() + ".");
  EXPECT_FALSE(commands.run("lint_skill", R"({"dir": 3})"));

  // The last path leads back to a file that exists, yet counts as missing because it is written as
  // leaving the folder.
  auto missing =
      commands.run("missing_skill_files",
                   nlohmann::json{{"dir", (home / "other").string()},
                                  {"paths", {"refs/r.md", "gone.md", "../other/refs/r.md"}}}
                       .dump());
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, R"(["gone.md","../other/refs/r.md"])");
}

}  // namespace
}  // namespace penrook
