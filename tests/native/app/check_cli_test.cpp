// `penrook check` run as a process, as CI and pre-commit run it: with no display in the
// environment, on fixture trees; each format read back field by field, each exit
// status, --fix and --dry-run (whose diff `patch` applies), and bad input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/skills/skill_lint.h"
#include "test_support.h"

// Runs the built program as a child process on small trees written to a temporary folder, and
// compares its exit status and both output streams with what is expected. The tests go through one
// helper that puts the subcommand in front of the arguments, and it hands over to the runner,
// which spawns, drains both pipes under a deadline and reaps the child. The skill texts are shared
// constants whose line numbers and folder names the expected reports depend on, so a change to one
// of them must be carried into the assertions.
extern char** environ;

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// A status of -1 means there is no exit status to report: the program could not be started, or a
// signal ended it, as the kill at the deadline does.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// The environment without any display, so that a toolkit start would fail.
std::vector<std::string> headless_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The equals sign is part of the match, so only these two exact variables are dropped and any
    // other that merely begins with the same word is kept.
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=")) continue;
    env.push_back(entry);
  }
  return env;
}

// Runs `program` with `args` in `cwd`; kills it after a minute, which only a hang takes.
Outcome run(const std::vector<std::string>& argv, const std::string& cwd = ".",
            const std::string& stdin_path = "/dev/null") {
  // Each stream has its own pipe, so that a test can require standard error to be empty while
  // standard output is not.
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added. The input path is therefore
  // opened before the change of folder and, if relative, is resolved against the test's own
  // folder.
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  // The folder changes in the child alone; the test process keeps its own, and paths in the
  // arguments such as "skills" are resolved inside the tree.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // These pointers borrow the caller's strings, which outlive the spawn; the list must end in a
  // null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Kept in a local until the spawn is done, because the pointers below point into its strings.
  std::vector<std::string> env = headless_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself rather than setting errno, which is why the
  // message below is made from the return value. It does not search PATH, so the program must be
  // given as a path.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  // The parent then gives up its copies of the write ends. While it held them, the reads below
  // would never see the end of the output, even after the child had gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Outcome result;
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
    return result;
  }
  // A steady clock, so that a change of the system time neither shortens nor stretches the minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  // Counts the streams that have not ended yet; the loop is over when both have.
  int open_fds = 2;
  while (open_fds > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "penrook check did not end within a minute";
      break;
    }
    // Waits at most a second at a time, so that the deadline is looked at again even when the
    // child writes nothing. A timeout and an interrupted call both just go round again.
    if (::poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as readable: a pipe whose writer has gone may report only that, and the
      // read then returns 0, which closes the stream here.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll passes over an entry with a negative descriptor, so the finished stream is no
        // longer reported while the other one is still read.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  // Reaped only after the pipes are drained: a child with more output than a pipe holds would
  // block in its write, and waiting first would then never end.
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The arguments are taken by value, so the insertion changes a copy. With {"skills"} the command
// run is the binary, then "check", then "skills".
Outcome check(std::vector<std::string> args, const std::string& cwd = ".") {
  args.insert(args.begin(), {PENROOK_BINARY, "check"});
  return run(args, cwd);
}

// Without problems only in a folder named clean-skill that has a guide.md beside it; elsewhere the
// name or the link would be reported.
constexpr const char* kClean =
    "---\nname: clean-skill\ndescription: Fills in forms. Use when asked to fill a form.\n---\n"
    "# Clean\n\nSee [the guide](guide.md).\n";
constexpr const char* kErrors =
    "---\nname: Wrong-Name\ndescription: Reads logs.\n---\n# Logs\n\n[gone](missing.md)\n";
constexpr const char* kWarning = "---\nname: warn-skill\ndescription: yes\n---\n# Warn\n";
// The second colon followed by a space, inside an unquoted value, is what makes this block invalid
// YAML.
constexpr const char* kBroken =
    "---\nname: broken-skill\ndescription: Use when: the user asks\nlicense: MIT\n---\n# Broken\n";

// A tree of three skills in a git repository's shape: a clean one, one with an error
// and a warning, one with a warning alone; and a copy below .git that is not walked.
void make_tree(const TempDir& dir) {
  write_text(dir / "skills/clean-skill/SKILL.md", kClean);
  write_text(dir / "skills/clean-skill/guide.md", "# Guide\n");
  write_text(dir / "skills/errors/SKILL.md", kErrors);
  write_text(dir / "skills/warn-skill/SKILL.md", kWarning);
  write_text(dir / ".git/skills/errors/SKILL.md", kErrors);
}

TEST(CheckCli, TextFormatGivesALinePerProblemAndASummary) {
  TempDir dir;
  make_tree(dir);
  const Outcome r = check({"skills"}, dir.str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // The whole output is compared, so the order of files and lines is checked too. The clean skill
  // has no line of its own but counts among the 3 files.
  EXPECT_EQ(r.out,
            "skills/errors/SKILL.md:2: error name-characters: "
            "The name may hold only lower-case letters a\u2013z, digits and hyphens.\n"
            "skills/errors/SKILL.md:2: error name-folder: "
            "The name differs from the skill\u2019s folder name, \u201cerrors\u201d.\n"
            "skills/errors/SKILL.md:7: warning broken-link: The link to \u201cmissing.md\u201d "
            "points at a file that is not in the skill\u2019s folder.\n"
            "skills/warn-skill/SKILL.md:3: warning description-other-type: The description "
            "\u201cyes\u201d is written plain, and YAML 1.1 readers take it for a boolean, not "
            "text; put it in quotes.\n"
            "3 files checked: 2 errors, 2 warnings.\n");
  // No colour when the output is no terminal.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST(CheckCli, JsonFormatHoldsEachProblemFieldByField) {
  TempDir dir;
  make_tree(dir);
  const Outcome r =
      check({"--format", "json", "skills/errors", "skills/clean-skill/SKILL.md"}, dir.str());
  EXPECT_EQ(r.status, 1);
  const auto report = nlohmann::json::parse(r.out);
  // A folder and a file named directly are counted alike, one file each.
  EXPECT_EQ(report.at("files"), 2);
  const auto& problems = report.at("problems");
  ASSERT_EQ(problems.size(), 3u);
  const auto& p = problems[1];
  // Exactly five fields, the ones read below, so a field added to the format has to be added here
  // as well.
  EXPECT_EQ(p.size(), 5u);
  EXPECT_EQ(p.at("file"), "skills/errors/SKILL.md");
  EXPECT_EQ(p.at("line"), 2);
  EXPECT_EQ(p.at("rule"), "name-folder");
  EXPECT_EQ(p.at("severity"), "error");
  // The expected text comes from the same table the program uses, with the folder's name filled
  // in, so a rewording does not break this test.
  EXPECT_EQ(p.at("message"), skill_problem("name-folder", {{"folder", "errors"}}).text);
  EXPECT_EQ(problems[2].at("rule"), "broken-link");
  EXPECT_EQ(problems[2].at("severity"), "warning");
  EXPECT_EQ(problems[2].at("line"), 7);
  EXPECT_EQ(report.at("fixed"), nlohmann::json::array());
}

// A folder name that is not UTF-8 (Latin-1 "café") reaches the messages: both machine
// formats still give a whole report, the byte shown as U+FFFD, rather than aborting.
TEST(CheckCli, MachineFormatsTakeNamesThatAreNotUtf8) {
  TempDir dir;
  // The name "other" differs from the folder's, which is an error whose message quotes the folder,
  // so the odd byte has to pass through the report.
  write_text(dir / "skills/caf\xE9/SKILL.md",
             "---\nname: other\ndescription: Reads logs. Use when asked.\n---\n# Logs\n");
  for (const char* format : {"--format=json", "--format=sarif"}) {
    SCOPED_TRACE(format);
    const Outcome r = check({format, "skills"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.err;
    // With exceptions turned off, a broken report gives a discarded value, and the test fails at
    // the next line instead of throwing.
    const auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_NE(r.out.find("caf\uFFFD"), std::string::npos);
  }
}

TEST(CheckCli, SarifFormatIsOneRunWithTheRulesAndLocatedResults) {
  TempDir dir;
  make_tree(dir);
  const Outcome r = check({"--format=sarif", "skills"}, dir.str());
  EXPECT_EQ(r.status, 1);
  const auto sarif = nlohmann::json::parse(r.out);
  EXPECT_EQ(sarif.at("version"), "2.1.0");
  EXPECT_TRUE(sarif.at("$schema").get<std::string>().ends_with("sarif-2.1.0.json"));
  ASSERT_EQ(sarif.at("runs").size(), 1u);
  const auto& run0 = sarif.at("runs")[0];
  const auto& driver = run0.at("tool").at("driver");
  EXPECT_EQ(driver.at("name"), "penrook");
  std::vector<std::string> ids;
  for (const auto& rule : driver.at("rules")) {
    ids.push_back(rule.at("id"));
    // Asked for with no values to fill in, since only the severity is compared.
    const SkillProblem p = skill_problem(rule.at("id").get<std::string>(), {});
    EXPECT_EQ(rule.at("defaultConfiguration").at("level"),
              p.severity == SkillSeverity::error ? "error" : "warning");
    EXPECT_FALSE(rule.at("shortDescription").at("text").get<std::string>().empty());
  }
  // The rules must be the full list in the same order, not merely the ones that were broken in
  // this run.
  EXPECT_EQ(ids, skill_rule_ids());
  const auto& results = run0.at("results");
  ASSERT_EQ(results.size(), 4u);
  for (const auto& result : results) {
    // A result names its rule twice, by position and by id; both must lead to the same entry.
    const std::size_t index = result.at("ruleIndex");
    ASSERT_LT(index, ids.size());
    EXPECT_EQ(result.at("ruleId"), ids[index]);
    EXPECT_TRUE(result.at("level") == "error" || result.at("level") == "warning");
    EXPECT_FALSE(result.at("message").at("text").get<std::string>().empty());
    const auto& location = result.at("locations").at(0).at("physicalLocation");
    EXPECT_TRUE(
        location.at("artifactLocation").at("uri").get<std::string>().starts_with("skills/"));
    EXPECT_GE(location.at("region").at("startLine"), 1);
  }
  // Results follow the order of the files, so after the three from skills/errors the fourth is the
  // one from skills/warn-skill.
  const auto& last = results[3];
  EXPECT_EQ(last.at("ruleId"), "description-other-type");
  EXPECT_EQ(last.at("level"), "warning");
  EXPECT_EQ(last.at("locations")[0].at("physicalLocation").at("artifactLocation").at("uri"),
            "skills/warn-skill/SKILL.md");
  EXPECT_EQ(last.at("locations")[0].at("physicalLocation").at("region").at("startLine"), 3);
}

TEST(CheckCli, ExitStatuses) {
  TempDir dir;
  make_tree(dir);
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // 0 means no errors, 1 means problems that count, and 2 a bad command line or a path that cannot
  // be read. The cases with a bad option still name the whole tree, which has errors, so an option
  // passed over in silence would show as 1 rather than 2.
  const Case cases[] = {
      {{"skills/clean-skill"}, 0},
      {{"skills/warn-skill"}, 0},              // warnings alone
      {{"--strict", "skills/warn-skill"}, 1},  // count with --strict
      {{"skills/errors/SKILL.md"}, 1},
      {{"skills/clean-skill", "no-such-path"}, 2},
      {{}, 2},  // no path
      {{"--format", "xml", "skills"}, 2},
      {{"--format"}, 2},
      {{"--frobnicate", "skills"}, 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome r = check(c.args, dir.str());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // A run that ends with 2 has to say why on standard error.
    if (c.status == 2) EXPECT_FALSE(r.err.empty());
  }
}

TEST(CheckCli, HelpNeedsNoDisplay) {
  // Also run through the plain program, without the subcommand, since its own help must come out
  // before any toolkit start needs a display.
  const Outcome main_help = run({PENROOK_BINARY, "--help"});
  EXPECT_EQ(main_help.status, 0);
  EXPECT_NE(main_help.out.find("penrook check"), std::string::npos);
  const Outcome help = check({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--format", "--strict", "--fix", "--dry-run", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

constexpr const char* kBrokenFixed =
    "---\nname: broken-skill\ndescription: \"Use when: the user asks\"\nlicense: MIT\n---\n"
    "# Broken\n";
constexpr const char* kWarningFixed = "---\nname: warn-skill\ndescription: \"yes\"\n---\n# Warn\n";

TEST(CheckCli, FixRewritesOnlyTheLinesThatNeedItAndNamesTheFiles) {
  TempDir dir;
  write_text(dir / "broken-skill/SKILL.md", kBroken);
  write_text(dir / "warn-skill/SKILL.md", kWarning);
  write_text(dir / "clean-skill/SKILL.md", kClean);
  write_text(dir / "clean-skill/guide.md", "# Guide\n");
  // A mode that differs from the usual 0644 of a new file, so that a replacement written without
  // copying the mode would be noticed below.
  fs::permissions(dir / "broken-skill/SKILL.md", fs::perms(0640));

  const Outcome before = check({"."}, dir.str());
  EXPECT_EQ(before.status, 1);
  EXPECT_NE(before.out.find("error invalid-yaml"), std::string::npos);

  const Outcome fixed = check({"--fix", "."}, dir.str());
  // The status describes the files after the fix: the tree that gave 1 above now gives 0.
  EXPECT_EQ(fixed.status, 0) << fixed.out;
  EXPECT_EQ(read_text(dir / "broken-skill/SKILL.md"), kBrokenFixed);
  EXPECT_EQ(read_text(dir / "warn-skill/SKILL.md"), kWarningFixed);
  EXPECT_EQ(read_text(dir / "clean-skill/SKILL.md"), kClean);
  EXPECT_NE(fixed.out.find("fixed: ./broken-skill/SKILL.md\n"), std::string::npos);
  EXPECT_NE(fixed.out.find("fixed: ./warn-skill/SKILL.md\n"), std::string::npos);
  EXPECT_EQ(fixed.out.find("fixed: ./clean-skill"), std::string::npos);
  EXPECT_NE(fixed.out.find("3 files checked: 0 errors, 0 warnings, 2 files fixed."),
            std::string::npos);
  // The file was replaced whole, its mode kept, and no temporary file left beside it.
  EXPECT_EQ(fs::status(dir / "broken-skill/SKILL.md").permissions() & fs::perms::all,
            fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "broken-skill"), fs::directory_iterator()),
            1);

  // Fixing a second time must change nothing, so the list of fixed files is empty.
  const Outcome again = check({"--fix", "--format", "json", "."}, dir.str());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(nlohmann::json::parse(again.out).at("fixed"), nlohmann::json::array());
}

TEST(CheckCli, DryRunPrintsADiffThatPatchApplies) {
  TempDir dir;
  write_text(dir / "broken-skill/SKILL.md", kBroken);
  write_text(dir / "warn-skill/SKILL.md", kWarning);
  // Three things at once for the diff to carry: CRLF line ends, a quoted value whose second line
  // lacks its indent, and a last line without a line end.
  write_text(dir / "crlf-skill/SKILL.md",
             "---\r\nname: crlf-skill\r\ndescription: \"Two\r\nlines\"\r\n---\r\nbody");
  const Outcome r = check({"--dry-run", "."}, dir.str());
  EXPECT_EQ(r.status, 0) << r.err;  // the status that --fix would give
  EXPECT_TRUE(r.out.starts_with("--- ./")) << r.out;
  // Nothing was written.
  EXPECT_EQ(read_text(dir / "broken-skill/SKILL.md"), kBroken);
  EXPECT_EQ(read_text(dir / "warn-skill/SKILL.md"), kWarning);

  write_text(dir / "changes.diff", r.out);
  // The diff's paths begin with "./" and carry no extra prefix, hence -p0 from the folder that was
  // checked. Batch mode keeps patch from asking questions.
  const Outcome patched =
      run({"/usr/bin/patch", "-p0", "--batch", "--silent", "-i", "changes.diff"}, dir.str());
  EXPECT_EQ(patched.status, 0) << patched.out << patched.err;
  EXPECT_EQ(read_text(dir / "broken-skill/SKILL.md"), kBrokenFixed);
  EXPECT_EQ(read_text(dir / "warn-skill/SKILL.md"), kWarningFixed);
  // Only the two spaces before "lines" are new; the CRLF ends and the missing final line end have
  // survived.
  EXPECT_EQ(read_text(dir / "crlf-skill/SKILL.md"),
            "---\r\nname: crlf-skill\r\ndescription: \"Two\r\n  lines\"\r\n---\r\nbody");
  EXPECT_EQ(check({"."}, dir.str()).status, 0);
}

// Whatever cannot be read is said on standard error, a line each; the rest is checked
// and the run ends.
TEST(CheckCli, BadInputIsReportedAndTheRestChecked) {
  TempDir dir;
  write_text(dir / "tree/clean-skill/SKILL.md", kClean);
  write_text(dir / "tree/clean-skill/guide.md", "# Guide\n");
  fs::create_directories(dir / "tree/pipe");
  // Opening a pipe that has no writer blocks, so a checker that simply opened every SKILL.md would
  // hang here until the runner's deadline.
  ASSERT_EQ(::mkfifo((dir / "tree/pipe/SKILL.md").c_str(), 0644), 0);
  fs::create_directories(dir / "tree/huge");
  {
    std::ofstream huge(dir / "tree/huge/SKILL.md");
    huge << "---\nname: huge\ndescription: d\n---\n";
  }
  // Grows the file to 50 MiB with zero bytes, after the block above has closed the stream. Its
  // opening lines are valid, so size is the only thing to refuse.
  fs::resize_file(dir / "tree/huge/SKILL.md", 50u * 1024 * 1024);
  fs::create_directories(dir / "tree/loop");
  // The target is relative to the link's own folder, so tree/loop/up leads back to tree, and
  // following it would go round without end.
  fs::create_directory_symlink("..", dir / "tree/loop/up");
  write_text(dir / "tree/latin1/SKILL.md", "---\nname: latin1\ndescription: caf\xE9\n---\n");

  const Outcome r = check({"--format", "json", "tree", "missing-path", "/dev/null"}, dir.str());
  EXPECT_EQ(r.status, 2);
  const std::string& e = r.err;
  EXPECT_NE(e.find("missing-path: No such file or directory"), std::string::npos) << e;
  EXPECT_NE(e.find("tree/pipe/SKILL.md: not a regular file"), std::string::npos) << e;
  EXPECT_NE(e.find("/dev/null: not a regular file"), std::string::npos) << e;
  EXPECT_NE(e.find("tree/huge/SKILL.md: too large"), std::string::npos) << e;
  EXPECT_NE(e.find("tree/loop/up: a folder loop"), std::string::npos) << e;
  EXPECT_NE(e.find("tree/latin1/SKILL.md: not UTF-8"), std::string::npos) << e;
  // One line each for the absent path, the pipe, the device, the huge file, the loop and the
  // Latin-1 file, and nothing besides.
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 6) << e;
  // The readable files were checked: the clean one and the one that is not UTF-8,
  // whose block is then no valid YAML.
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report.at("files"), 2);
  ASSERT_FALSE(report.at("problems").empty());
  EXPECT_EQ(report.at("problems")[0].at("file"), "tree/latin1/SKILL.md");
  EXPECT_EQ(report.at("problems")[0].at("rule"), "invalid-yaml");

  // What could be read, alone, is no reason for status 2.
  EXPECT_EQ(check({"tree/latin1", "tree/loop", "tree/clean-skill"}, dir.str()).status, 1);
}

TEST(CheckCli, AFileOrFolderWithoutPermissionIsUnreadable) {
  // Root reads files whatever their mode says, so the refusals expected below come about only
  // where permissions bind the user.
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  TempDir dir;
  write_text(dir / "tree/clean-skill/SKILL.md", kClean);
  write_text(dir / "tree/clean-skill/guide.md", "# Guide\n");
  write_text(dir / "tree/secret/SKILL.md", kClean);
  fs::permissions(dir / "tree/secret/SKILL.md", fs::perms::none);
  write_text(dir / "tree/closed/inner/SKILL.md", kClean);
  // Closed only after its contents are written, as nothing could be created inside it afterwards.
  fs::permissions(dir / "tree/closed", fs::perms::none);
  const Outcome r = check({"tree"}, dir.str());
  // Opened again before the results are looked at, so that the temporary tree can be listed and
  // removed.
  fs::permissions(dir / "tree/closed", fs::perms::owner_all);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tree/secret/SKILL.md: Permission denied"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tree/closed: Permission denied"), std::string::npos) << r.err;
  // Only the clean skill counts: neither the unreadable file nor the one inside the closed folder
  // is among the files checked.
  EXPECT_NE(r.out.find("1 file checked"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace penrook
