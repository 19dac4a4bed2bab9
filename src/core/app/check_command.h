// `penrook check`: the skill checks from the terminal, CI and pre-commit hooks, run
// without a display and before any toolkit starts.
#pragma once

#include <string>
#include <vector>

namespace penrook {

struct CheckOutput {
  std::string out, err;
  int status = 0;  // 0: no error found; 1: errors (or, with --strict, warnings); 2: bad
                   // usage or a path that could not be read
};

// Runs `penrook check` with the arguments after "check". `colour`: standard output is a
// terminal that takes colours.
CheckOutput run_check_command(const std::vector<std::string>& args, bool colour);

// The texts of `penrook --help` and `penrook check --help`.
std::string program_help_text();
std::string check_help_text();

}  // namespace penrook
