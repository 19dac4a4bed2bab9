// Times `penrook check` over the generated library (bench/skill_tree.h, 27,000 skills)
// against GNU find doing the same walk in the same run:
//   find ROOT \( -name .git -o -name node_modules \) -prune -o -iname SKILL.md -type f -print
// find only lists the files; penrook check reads, parses and checks every one of them
// (links included) and writes its JSON report. Then times the editor's check of a
// 150 KB skill as the page asks for it (the lint_skill_text command, its argument text
// decoded and its answer encoded) beside read_file of the same file, the bridge's floor
// for carrying that text.
//   check_bench PENROOK_BINARY [skills (default 27000)] [repetitions (default 5)]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/json_text.h"
#include "core/bridge/commands.h"
#include "skill_tree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `args` with its output to /dev/null (the generated library's link loops are each
// named on standard error); its exit status, or -1.
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class NoShell final : public penrook::Shell {
 public:
  void emit(std::string_view, const std::string&) override {}
  bool has_window(std::string_view) override { return false; }
  penrook::Status create_window(const penrook::WindowSpec&) override { return {}; }
  penrook::Status show_window(std::string_view) override { return {}; }
  penrook::Status close_window(std::string_view) override { return {}; }
  penrook::Status focus_window(std::string_view) override { return {}; }
  penrook::Status install_menu_bar(const penrook::MenuBar&) override { return {}; }
  void open_url(const std::string&) override {}
  void show_folder(const std::string&) override {}
  void use_dark_theme(bool) override {}
  void watch_file(const std::optional<std::string>&) override {}
  void post_to_main(std::function<void()> task) override { task(); }
};

// A skill of about 150 KB: a block, then sections of prose with links, some broken.
std::string big_skill() {
  std::string text =
      "---\nname: big-skill\ndescription: >\n  Reviews long documents. Use when the user "
      "attaches a long report.\nlicense: MIT\nmetadata:\n  author: bench\n---\n# Big\n\n";
  for (int i = 0; text.size() < 150 * 1024; ++i) {
    text += "## Section " + std::to_string(i) + "\n\nSee [notes](notes-" + std::to_string(i % 7) +
            ".md) and `code [x](y)`. Lorem ipsum dolor sit amet, consectetur adipiscing elit, "
            "sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.\n\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: check_bench PENROOK_BINARY [skills] [repetitions]\n");
    return 2;
  }
  const std::string binary = argv[1];
  const long skills = argc > 2 ? std::atol(argv[2]) : 27000;
  const int reps = argc > 3 ? std::atoi(argv[3]) : 5;
  const fs::path base = fs::temp_directory_path() / "penrook-check-bench";
  fs::remove_all(base);
  std::printf("Generating a library of %ld skills in %s ...\n", skills, base.c_str());
  penrook::bench::make_skill_tree(base / "library", {skills, 31});
  const std::string root = (base / "library").string();

  std::vector<double> ours, theirs;
  for (int r = 0; r < reps + 1; ++r) {  // the first round warms the cache
    auto start = Clock::now();
    const int status = run({binary, "check", "--format", "json", root});
    const double ms = ms_since(start);
    if (status < 0 || status == 2) {
      std::fprintf(stderr, "penrook check failed (status %d)\n", status);
      return 1;
    }
    start = Clock::now();
    if (run({"find", root, "(", "-name", ".git", "-o", "-name", "node_modules", ")", "-prune", "-o",
             "-iname", "SKILL.md", "-type", "f", "-print"}) != 0) {
      std::fprintf(stderr, "find failed\n");
      return 1;
    }
    const double find_ms = ms_since(start);
    if (r == 0) continue;
    ours.push_back(ms);
    theirs.push_back(find_ms);
  }
  std::printf("  penrook check --format json: median %8.1f ms   best %8.1f ms\n", median(ours),
              *std::min_element(ours.begin(), ours.end()));
  std::printf("  GNU find, the same walk:     median %8.1f ms   best %8.1f ms\n", median(theirs),
              *std::min_element(theirs.begin(), theirs.end()));
  std::printf("  ratio penrook check / find (median): %.2f\n", median(ours) / median(theirs));

  // The editor's check of a 150 KB skill, as one bridge command.
  const std::string text = big_skill();
  const fs::path folder = base / "big-skill";
  fs::create_directories(folder);
  const fs::path file = folder / "SKILL.md";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  for (int i = 0; i < 7; i += 2) {
    FILE* n = std::fopen((folder / ("notes-" + std::to_string(i) + ".md")).c_str(), "wb");
    std::fclose(n);
  }
  NoShell shell;
  penrook::PendingFile pending;
  penrook::CommandContext context{shell, pending};
  const std::string lint_args = penrook::json::text({{"text", text}, {"folder", folder.string()}});
  const std::string read_args = penrook::json::text({{"path", file.string()}});
  std::vector<double> lint_ms, read_ms;
  std::size_t answer = 0;
  for (int r = 0; r < 21; ++r) {
    auto start = Clock::now();
    const auto lint = penrook::run_command(context, "lint_skill_text", lint_args);
    lint_ms.push_back(ms_since(start));
    answer = lint ? lint->size() : 0;
    start = Clock::now();
    const auto read = penrook::run_command(context, "read_file", read_args);
    read_ms.push_back(ms_since(start));
  }
  std::printf("\n  lint_skill_text of a %zu KB skill: median %6.2f ms (answer %zu bytes)\n",
              text.size() / 1024, median(lint_ms), answer);
  std::printf("  read_file of the same file:        median %6.2f ms\n", median(read_ms));
  fs::remove_all(base);
  return 0;
}
