// The frontmatter cases that the page tests read too: one SKILL.md per case in
// tests/fixtures/frontmatter and, in cases.json, what both readers must make of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_catalogue.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

const fs::path kFixtures = PENROOK_FRONTMATTER_FIXTURES;

struct FixtureCase {
  std::string file, name, description;
  std::optional<bool> yaml;  // none: the file has no block
  int other_keys = 0;
  bool lenient = false;  // not valid YAML, but lenient readers accept it
  int line = 0;          // the line that the warning names, where the table gives it
};

std::vector<FixtureCase> load_cases() {
  std::vector<FixtureCase> out;
  for (const auto& c : nlohmann::json::parse(read_text(kFixtures / "cases.json"))) {
    FixtureCase fc{c.at("file"), c.at("name"), c.at("description"), std::nullopt,
                   c.at("otherKeys")};
    if (!c.at("yaml").is_null()) fc.yaml = c.at("yaml").get<bool>();
    fc.lenient = c.value("lenient", false);
    fc.line = c.value("line", 0);
    out.push_back(std::move(fc));
  }
  return out;
}

TEST(FrontmatterCases, EachFixtureReadsAsTheTableSays) {
  const std::vector<FixtureCase> cases = load_cases();
  ASSERT_GE(cases.size(), 30u);
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const SkillFrontmatter fm = read_skill_frontmatter(read_text(kFixtures / c.file));
    EXPECT_EQ(fm.name, c.name);
    EXPECT_EQ(fm.description, c.description);
    EXPECT_EQ(fm.has_block, c.yaml.has_value());
    EXPECT_EQ(fm.valid_yaml(), c.yaml.value_or(false));
    // A block that is not valid YAML always says where and why.
    EXPECT_EQ(fm.yaml_error.has_value(), c.yaml == false);
    if (fm.yaml_error) {
      EXPECT_GE(fm.yaml_error->line, 2);
      EXPECT_FALSE(fm.yaml_error->message.empty());
      if (c.line) {
        EXPECT_EQ(fm.yaml_error->line, c.line);
      }
    }
    EXPECT_EQ(fm.lenient, c.lenient);
    EXPECT_EQ(fm.other_keys, c.other_keys);
  }
}

// A fixture missing from the table would be checked by no one.
TEST(FrontmatterCases, TableListsEveryFixtureOnce) {
  std::vector<std::string> listed, present;
  for (const FixtureCase& c : load_cases()) listed.push_back(c.file);
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() == ".md") present.push_back(entry.path().filename());
  }
  std::sort(listed.begin(), listed.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(listed, present);
}

// Each fixture as the SKILL.md of its own skill folder: the catalogue and its JSON
// text give the table's values, multi-line descriptions included.
TEST(FrontmatterCases, CatalogueReportsTheTableValues) {
  testing::TempDir home, src;
  testing::ScopedEnv env("HOME", home.str().c_str());
  const std::vector<FixtureCase> cases = load_cases();
  for (const FixtureCase& c : cases) {
    const fs::path folder = src / fs::path(c.file).stem().string();
    fs::create_directories(folder);
    fs::copy_file(kFixtures / c.file, folder / "SKILL.md");
  }

  const std::vector<SkillInfo> found = scan_skills({src.str()});
  const auto records = nlohmann::json::parse(skills_to_json(found));
  ASSERT_EQ(found.size(), cases.size());
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = (src / fs::path(c.file).stem().string()).string();
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const auto& r) { return r.at("dir") == dir; });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(it->at("name"), c.name.empty() ? fs::path(c.file).stem().string() : c.name);
    EXPECT_EQ(it->at("description"), c.description);
  }
}

}  // namespace
}  // namespace penrook
