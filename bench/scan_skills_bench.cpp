// Times scan_skills against GNU find doing the same walk in the same run:
//   find ROOTS \( -name .git -o -name node_modules \) -prune -o -iname SKILL.md -type f -print
// over a generated tree of source projects (folders, .git and node_modules subtrees,
// symbolic links, and about a thousand skills). find only prints paths; scan_skills
// also reads and parses every SKILL.md and checks whether it is installed.
//
// Usage: scan_skills_bench [projects per root (default 60)] [repetitions (default 9)] [shape]
//        scan_skills_bench library [skills (default 27000)] [repetitions (default 5)]
//
// With the shape "collections" each project is a skill collection as real ones are:
// 40 skills, each with a folded description of several lines, more keys and a body of
// a few hundred lines, so reading and parsing weigh as they do there.
//
// "library" walks the generated library of bench/skill_tree.h (27,000 skills shaped like
// the public collections) with the scan_skills command itself, checks included, and
// also times the first batch of the streamed scan and the memory of a whole scan.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/commands.h"
#include "core/skills/skill_catalogue.h"
#include "core/skills/skill_lint.h"
#include "core/skills/skill_scan.h"
#include "skill_tree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRoots = 3;
int skills_per_project = 6;
bool collections = false;

struct TreeStats {
  long files = 0, skills = 0;
};

// Folders that the walk enters, and all folders.
std::pair<long, long> count_folders(const std::vector<std::string>& roots) {
  long walked = 0, all = 0;
  for (const auto& root : roots) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      if (!it->is_directory() || it->is_symlink()) continue;
      ++all;
      const fs::path rel = it->path().lexically_relative(root);
      if (std::none_of(rel.begin(), rel.end(),
                       [](const fs::path& c) { return c == ".git" || c == "node_modules"; })) {
        ++walked;
      }
    }
  }
  return {walked, all};
}

void folder(const fs::path& p) {
  fs::create_directories(p);
}

void file(const fs::path& p, const std::string& text, TreeStats& stats) {
  std::ofstream(p, std::ios::binary) << text;
  ++stats.files;
}

std::string collection_skill_text(const std::string& name) {
  std::string text = "---\nname: " + name + "\ndescription: >-\n";
  for (int i = 0; i < 6; ++i) {
    text += "  Use this skill when the user asks about " + name +
            " and related tasks; it explains the steps, the checks and the\n";
  }
  text +=
      "license: Apache-2.0\nallowed-tools: Read, Grep, Bash(git log:*)\nmetadata:\n"
      "  author: example\n  version: \"1.4\"\n---\n\n# " +
      name + "\n\n";
  for (int i = 0; i < 300; ++i) {
    text += "- Step " + std::to_string(i) + ": read `references/guide.md` and do the next thing.\n";
  }
  return text;
}

std::string skill_text(const std::string& name) {
  if (collections) return collection_skill_text(name);
  std::string text = "---\nname: " + name + "\ndescription: \"Use when the task involves " + name +
                     "; reads the references first.\"\nlicense: MIT\nallowed-tools: Read, Grep\n"
                     "---\n\n# " +
                     name + "\n\n";
  for (int i = 0; i < 30; ++i) text += "Step " + std::to_string(i) + ": do the next thing well.\n";
  return text;
}

void make_project(const fs::path& p, int index, TreeStats& stats) {
  folder(p);
  file(p / "README.md", "# project\n", stats);
  // Pruned subtrees: their contents must cost nothing.
  for (int i = 0; i < 48; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", i);
    folder(p / ".git/objects" / hex);
    file(p / ".git/objects" / hex / "a", "x", stats);
  }
  folder(p / ".git/hooks");
  file(p / ".git/hooks/SKILL.md", "---\nname: hidden\n---\n", stats);
  for (int i = 0; i < 24; ++i) {
    const fs::path pkg = p / "node_modules" / ("pkg" + std::to_string(i));
    folder(pkg / "lib");
    file(pkg / "package.json", "{}", stats);
    file(pkg / "lib/index.js", "", stats);
    file(pkg / "SKILL.md", "---\nname: vendored\n---\n", stats);
  }
  // Walked source folders.
  for (int m = 0; m < 8; ++m) {
    for (int s = 0; s < 14; ++s) {
      const fs::path dir = p / "src" / ("mod" + std::to_string(m)) / ("part" + std::to_string(s));
      folder(dir);
      file(dir / "a.cpp", "", stats);
      file(dir / "b.h", "", stats);
    }
  }
  folder(p / ".github/workflows");
  // Skills, with their own subfolders.
  for (int k = 0; k < skills_per_project; ++k) {
    const std::string name = "skill-" + std::to_string(index) + "-" + std::to_string(k);
    const fs::path dir = p / "skills" / name;
    folder(dir / "references");
    folder(dir / "scripts");
    file(dir / (k % 3 == 0 ? "skill.md" : "SKILL.md"), skill_text(name), stats);
    file(dir / "references/guide.md", "guide\n", stats);
    ++stats.skills;
  }
  // Links that neither walk may follow: to a folder, to a skill file, and a cycle.
  fs::create_directory_symlink(p / "skills", p / "skills-link");
  fs::create_directories(p / "linked-file");
  fs::create_symlink(p / "skills" / ("skill-" + std::to_string(index) + "-1") / "SKILL.md",
                     p / "linked-file/SKILL.md");
  fs::create_directory_symlink(p, p / "src/mod0/loop");
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs find with its output going to `out_fd`; returns false if it cannot run.
bool run_find(const std::vector<std::string>& roots, int out_fd) {
  std::vector<std::string> args = {"find"};
  args.insert(args.end(), roots.begin(), roots.end());
  for (const char* a : {"(", "-name", ".git", "-o", "-name", "node_modules", ")", "-prune", "-o",
                        "-iname", "SKILL.md", "-type", "f", "-print"}) {
    args.emplace_back(a);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  pid_t pid;
  const int err = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long count_find_results(const std::vector<std::string>& roots, const fs::path& scratch) {
  const fs::path out = scratch / "find.out";
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool ok = run_find(roots, fd);
  ::close(fd);
  if (!ok) return -1;
  std::ifstream in(out);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The commands need a shell; the one-answer scan asks nothing of it.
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
  void watch_file(const std::optional<std::string>&) override {}
  void use_dark_theme(bool) override {}
  void post_to_main(std::function<void()> task) override { task(); }
};

// Runs the one-answer scan_skills command, as a page calls it.
penrook::Result<std::string> scan_command(const std::vector<std::string>& roots) {
  NoShell shell;
  penrook::PendingFile pending;
  penrook::CommandContext context{shell, pending};
  std::string args = "{\"roots\":[";
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (i > 0) args += ',';
    args += '"' + roots[i] + '"';  // generated paths need no escaping
  }
  args += "]}";
  return penrook::run_command(context, "scan_skills", args);
}

// Resident and peak resident size of this process, in KiB.
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// The memory of one scan_skills command in a fresh child: its peak during the scan
// against what the process holds after it, the answer included. Prints the figures.
void measure_memory(const std::vector<std::string>& roots) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from here
    const long before = status_kib("VmRSS:");
    auto answer = scan_command(roots);
    const long after = status_kib("VmRSS:"), peak = status_kib("VmHWM:");
    std::printf(
        "  memory: before %ld KiB, peak during the scan %ld KiB, after it %ld KiB "
        "(answer %zu KiB held): peak / after = %.2f\n",
        before, peak, after, answer ? answer->size() / 1024 : 0,
        static_cast<double>(peak) / static_cast<double>(after));
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

int library_bench(long skills, int reps) {
  std::string tmpl = (fs::temp_directory_path() / "penrook-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path base = tmpl;
  ::setenv("HOME", (base / "home").c_str(), 1);
  std::printf("Generating a library of %ld skills in %s ...\n", skills, base.c_str());
  const auto made = penrook::bench::make_skill_tree(base / "library", {skills, 31});
  const std::vector<std::string> roots = {(base / "library").string()};
  // Every tenth skill installed, so the installed check runs its full course for them.
  const auto found = penrook::scan_skills(roots);
  for (std::size_t i = 0; i < found.size(); i += 10)
    if (!penrook::install_skill(found[i].dir, found[i].name).ok()) return 1;
  std::printf(
      "Tree: %ld folders, %ld files, %ld links; %ld skills (%ld MB), %ld relative links "
      "(%ld broken)\n",
      made.folders, made.files, made.links, made.skills, made.skill_bytes >> 20, made.skill_links,
      made.broken_links);

  const long find_count = count_find_results(roots, base);
  if (find_count != made.skills || static_cast<long>(found.size()) != made.skills) {
    std::printf("Mismatch: made %ld, find %ld, scan_skills %zu\n", made.skills, find_count,
                found.size());
    return 1;
  }

  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<double> ours, theirs, first;
  for (int i = 0; i < reps; ++i) {
    auto start = Clock::now();
    auto answer = scan_command(roots);
    ours.push_back(ms_since(start));
    if (!answer) return 1;

    start = Clock::now();
    run_find(roots, null_fd);
    theirs.push_back(ms_since(start));

    // The streamed scan: the time to its first batch, which the page shows at once.
    start = Clock::now();
    double first_ms = -1;
    penrook::scan_skill_stream(roots, {}, [&](std::vector<penrook::ScannedSkill>&&) {
      if (first_ms < 0) first_ms = ms_since(start);
    });
    first.push_back(first_ms);
  }
  ::close(null_fd);
  const double ours_med = median(ours), theirs_med = median(theirs);
  std::printf("%d repetitions, warm cache, %ld records\n", reps, made.skills);
  std::printf("  penrook scan_skills command (checks, JSON): median %8.2f ms   best %8.2f ms\n",
              ours_med, *std::min_element(ours.begin(), ours.end()));
  std::printf("  GNU find:                                   median %8.2f ms   best %8.2f ms\n",
              theirs_med, *std::min_element(theirs.begin(), theirs.end()));
  std::printf("  ratio scan_skills / find (median): %.2f\n", ours_med / theirs_med);
  std::printf("  streamed scan, first batch after: median %.2f ms\n", median(first));
  measure_memory(roots);

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "library") {
    return library_bench(argc > 2 ? std::atol(argv[2]) : 27000,
                         argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
  }
  const int projects = argc > 1 ? std::atoi(argv[1]) : 60;
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  collections = argc > 3 && std::string(argv[3]) == "collections";
  if (collections) skills_per_project = 40;

  std::string tmpl = (fs::temp_directory_path() / "penrook-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path base = tmpl;
  // A private home, with some of the skills installed, so the installed check runs
  // its full course for them.
  ::setenv("HOME", (base / "home").c_str(), 1);

  std::printf("Generating %d roots x %d projects in %s ...\n", kRoots, projects, base.c_str());
  TreeStats stats;
  std::vector<std::string> roots;
  for (int r = 0; r < kRoots; ++r) {
    const fs::path root = base / ("root" + std::to_string(r));
    folder(root);
    for (int i = 0; i < projects; ++i) {
      make_project(root / ("project" + std::to_string(i)), r * projects + i, stats);
    }
    roots.push_back(root.string());
  }
  for (int i = 0; i < kRoots * projects; i += 4) {
    const std::string name = "skill-" + std::to_string(i) + "-0";
    const fs::path dir = base / ("root" + std::to_string(i / projects)) /
                         ("project" + std::to_string(i % projects)) / "skills" / name;
    if (!penrook::install_skill(dir.string(), name).ok()) return 1;
  }
  const auto [walked, all] = count_folders(roots);
  std::printf("Tree: %ld folders (%ld outside .git and node_modules), %ld files, %ld skills\n", all,
              walked, stats.files, stats.skills);

  const long find_count = count_find_results(roots, base);
  const std::size_t our_count = penrook::scan_skills(roots).size();
  if (find_count < 0) {
    std::printf("find could not run\n");
    return 1;
  }
  if (static_cast<long>(our_count) != find_count) {
    std::printf("Mismatch: scan_skills found %zu, find %ld\n", our_count, find_count);
    return 1;
  }

  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<double> ours, theirs, checks;
  long installed = 0;
  for (int i = 0; i < reps; ++i) {
    auto start = Clock::now();
    const auto found = penrook::scan_skills(roots);
    ours.push_back(ms_since(start));
    installed = std::count_if(found.begin(), found.end(), [](auto& s) { return s.installed; });

    // What the scan_skills command adds: the skill checks of every record found.
    start = Clock::now();
    for (const auto& skill : found) (void)penrook::lint_skill_folder(skill.dir);
    checks.push_back(ms_since(start));

    start = Clock::now();
    run_find(roots, null_fd);
    theirs.push_back(ms_since(start));
  }
  ::close(null_fd);

  const double ours_med = median(ours), theirs_med = median(theirs);
  std::printf("%d repetitions, warm cache, %zu records (%ld installed)\n", reps, our_count,
              installed);
  std::printf("  penrook scan_skills: median %8.2f ms   best %8.2f ms\n", ours_med,
              *std::min_element(ours.begin(), ours.end()));
  std::printf("  + skill checks:      median %8.2f ms   (the scan_skills command's problems)\n",
              median(checks));
  std::printf("  GNU find:            median %8.2f ms   best %8.2f ms\n", theirs_med,
              *std::min_element(theirs.begin(), theirs.end()));
  std::printf("  ratio scan_skills / find (median): %.2f\n", ours_med / theirs_med);

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
