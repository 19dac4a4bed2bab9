// The reports of `penrook check`: lines for people, JSON and SARIF 2.1.0 for tools.
#pragma once

#include <string>
#include <vector>

#include "core/skills/skill_lint.h"

namespace penrook {

struct CheckedProblem {
  std::string file;
  int line = 1;
  SkillProblem problem;
};

struct CheckSummary {
  std::size_t files = 0;
  std::vector<CheckedProblem> problems;  // in the order of the files, then of the rules
  std::vector<std::string> fixed;        // files that --fix changed
};

// "file:line: severity rule: message" per problem, "fixed: file" per fixed file, then a
// summary line. `colour` marks the severities with terminal colours.
std::string check_text_report(const CheckSummary& summary, bool colour);

// {"files": N, "problems": [{"file", "line", "rule", "severity", "message"}], "fixed": [...]}
std::string check_json_report(const CheckSummary& summary);

// One SARIF 2.1.0 run of the tool "penrook": a rule entry per rule of the table, a result
// per problem with its file and line.
std::string check_sarif_report(const CheckSummary& summary);

}  // namespace penrook
