// Frontmatter blocks built to make a reader slow or greedy: each is read or refused within
// a bound (printed with the time it took), with the same verdict from every door that
// reads a skill (the reader, the checks, lint_skill and scan_skills), and the body and
// the values that the line rule finds are still there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_budget.h"
#include "core/skills/skill_lint.h"
#include "hostile_blocks.h"
#include "test_support.h"

namespace penrook {
namespace {

using Clock = std::chrono::steady_clock;
using testing::CommandRunner;
using testing::TempDir;

// Generous: only a hang or a quadratic reader comes near it (the bounded reads take
// milliseconds; before the bounds, the deep flow lists took 14 s).
constexpr double kBoundMs = 2000;

// The verdict of each hostile case: the bound it reaches (as "line: message"), or ""
// for a block read as YAML.
const std::map<std::string, std::string> kVerdicts = {
    {"flow lists 100,000 deep", "4: too large"},
    {"flow maps 50,000 deep", "4: too large"},
    {"flow lists 30,000 deep", "4: too deeply nested"},
    {"flow maps 12,000 deep", "4: too deeply nested"},
    {"5,000 keys", "2002: too many keys"},
    {"block maps 2,000 deep", "364: too large"},
    {"block lists 50,000 deep", "5: too large"},
    {"100,000 keys", "6057: too large"},
    {"a list of 100,000 items", "7279: too large"},
    {"a 10 MB line", "4: too large"},
    {"alias chain, 10^30 expanded", "8: its aliases expand too far"},
    {"100,000 aliases", "6662: too large"},
    {"a 5 MB block scalar", "2522: too large"},
    {"a 5 MB quoted scalar", "4: too large"},
    {"a 90 KB CJK value", "4: too large"},
    {"a 20 MB body of links", ""},
};

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string verdict_of(const SkillFrontmatter& fm) {
  if (!fm.yaml_error) return "";
  return std::to_string(fm.yaml_error->line) + ": " + fm.yaml_error->message;
}

std::string yaml_problem_of(const std::vector<SkillProblem>& problems) {
  for (const SkillProblem& p : problems)
    if (p.rule == "invalid-yaml") return p.text;
  return "";
}

TEST(FrontmatterLimits, HostileBlocksAreReadOrRefusedQuicklyWithOneVerdictInEveryDoor) {
  TempDir root;
  CommandRunner runner;
  for (const hostile::Block& block : hostile::blocks()) {
    SCOPED_TRACE(block.label);
    ASSERT_TRUE(kVerdicts.contains(block.label));
    const std::string& verdict = kVerdicts.at(block.label);
    const std::string text = block.make();

    auto t0 = Clock::now();
    const SkillFrontmatter fm = read_skill_frontmatter(text);
    const double read_ms = ms_since(t0);
    EXPECT_EQ(verdict_of(fm), verdict);
    // The line rule still gives the values, so the rest of the file is shown and checked.
    EXPECT_EQ(fm.name, "hostile");
    EXPECT_EQ(fm.description, "A block built to be slow to read.");
    EXPECT_EQ(frontmatter_body(text).substr(0, 8), "# Body\n\n");

    t0 = Clock::now();
    const auto problems = lint_skill_text(text, {});
    const double lint_ms = ms_since(t0);
    const std::string problem = yaml_problem_of(problems);
    if (verdict.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      const std::string line = verdict.substr(0, verdict.find(':'));
      EXPECT_EQ(problem, "Frontmatter is not valid YAML (line " + line +
                             "): " + verdict.substr(verdict.find(':') + 2));
    }

    const auto folder = root / "hostile";
    testing::write_text(folder / "SKILL.md", text);
    t0 = Clock::now();
    auto linted = runner.run("lint_skill", nlohmann::json{{"dir", folder.string()}}.dump());
    const double command_ms = ms_since(t0);
    ASSERT_TRUE(linted.ok()) << linted.error();
    const auto linted_json = nlohmann::json::parse(*linted);
    std::string command_problem;
    for (const auto& p : linted_json)
      if (p["rule"] == "invalid-yaml") command_problem = p["text"];
    EXPECT_EQ(command_problem, problem);

    t0 = Clock::now();
    auto scanned = runner.run(
        "scan_skills", nlohmann::json{{"roots", nlohmann::json::array({root.str()})}}.dump());
    const double scan_ms = ms_since(t0);
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    const auto scanned_json = nlohmann::json::parse(*scanned);
    ASSERT_EQ(scanned_json.size(), 1u);
    EXPECT_EQ(scanned_json[0]["name"], "hostile");
    EXPECT_EQ(scanned_json[0]["problems"], linted_json);

    std::printf(
        "  %-30s %6.2f MB  read %7.1f ms  checks %7.1f ms  lint_skill %7.1f ms  "
        "scan_skills %7.1f ms  (bound %.0f ms)  %s\n",
        block.label.c_str(), text.size() / 1e6, read_ms, lint_ms, command_ms, scan_ms, kBoundMs,
        fm.yaml_error ? verdict_of(fm).c_str() : "valid YAML");
    EXPECT_LT(read_ms, kBoundMs);
    EXPECT_LT(lint_ms, kBoundMs);
    EXPECT_LT(command_ms, kBoundMs);
    EXPECT_LT(scan_ms, kBoundMs);
  }
}

// Blocks at the bounds are ordinary YAML: the bounds refuse only what lies past them.
TEST(FrontmatterLimits, BlocksAtTheBoundsAreValid) {
  const std::string head = "name: edge\ndescription: At the bound.\n";
  std::string keys = head;
  for (int i = 2; i < kMaxYamlKeys; ++i) keys += "k" + std::to_string(i) + ": v\n";
  std::string deep = head + "k: " + std::string(kMaxYamlDepth - 1, '[') +
                     std::string(kMaxYamlDepth - 1, ']') + "\n";
  std::string big = head + "long: " + std::string(kMaxYamlBytes - head.size() - 7, 'x') + "\n";
  ASSERT_EQ(big.size(), kMaxYamlBytes);
  // Each level lists the one before ten times: level n stands for 10^(n+1) nodes.
  auto level = [](int n) {
    if (n == 0) return std::string("a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n");
    const std::string prev = "*a" + std::to_string(n - 1);
    std::string line = "a" + std::to_string(n) + ": &a" + std::to_string(n) + " [" + prev;
    for (int i = 1; i < 10; ++i) line += ", " + prev;
    return line + "]\n";
  };
  std::string aliases = head;
  for (int n = 0; n < 4; ++n) aliases += level(n);
  for (const auto& [label, yaml, past] :
       {std::tuple{"keys", keys, std::string("k0: v\n")},
        std::tuple{"depth", deep,
                   std::string("deeper: [" + std::string(kMaxYamlDepth - 1, '[') +
                               std::string(kMaxYamlDepth, ']') + "\n")},
        std::tuple{"size", big, std::string("x: y\n")}, std::tuple{"aliases", aliases, level(4)}}) {
    SCOPED_TRACE(label);
    const SkillFrontmatter fm = read_skill_frontmatter("---\n" + yaml + "---\nbody\n");
    EXPECT_TRUE(fm.valid_yaml()) << verdict_of(fm);
    EXPECT_EQ(fm.name, "edge");
    if (past.empty()) continue;
    const SkillFrontmatter over = read_skill_frontmatter("---\n" + yaml + past + "---\nbody\n");
    EXPECT_FALSE(over.valid_yaml());
  }
}

}  // namespace
}  // namespace penrook
