/*
 * Turns the arguments of the check command into a finished CheckOutput: the report, the error text
 * and the exit status, with nothing printed along the way. run_check_command parses the options,
 * collects the targets and passes them to a few threads, where each file is read, fixed if asked,
 * and linted. Each file has its own FileResult slot, so the threads share little more than an
 * atomic index, and the calling thread merges the slots in target order afterwards. A file that
 * can't be read becomes a message and status 2, while the others are still checked.
 */
#include "core/app/check_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>

#include "core/app/check_report.h"
#include "core/app/check_targets.h"
#include "core/base/translation.h"
#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/file_replace.h"
#include "core/files/io_error.h"
#include "core/files/unified_diff.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_fix.h"
#include "core/skills/skill_links.h"
#include "core/skills/skill_lint.h"
#include "core/skills/skill_problem_lines.h"

namespace penrook {

namespace {

// A skill file is a page of text; anything this large is refused rather than read.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

enum class Format { text, json, sarif };

struct Options {
  Format format = Format::text;
  bool strict = false, fix = false, dry_run = false, help = false;
  std::vector<std::string> paths;
};

// When unreadable is set, the file was not checked: it is left out of the summary and its problems
// are not used.
struct FileResult {
  std::optional<std::string> unreadable;  // "path: reason"
  // A remark for the error text; it does not change the exit status.
  std::optional<std::string> note;
  std::vector<CheckedProblem> problems;
  bool fixed = false;
  // Filled only in a dry run, when the fix has something to change.
  std::string diff;
};

std::string usage_error(const std::string& what) {
  return "penrook check: " + what + _("\nTry 'penrook check --help' for more information.\n");
}

// Gives the first mistake as a message, or nothing when the arguments are good. Reading goes on
// after --help, so an unknown option behind it is still an error.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& o) {
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as paths, and so does all that follows "--": with "--
    // --fix" the file named --fix is checked.
    if (only_paths || a.empty() || a[0] != '-' || a == "-") {
      o.paths.push_back(a);
    } else if (a == "--") {
      only_paths = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--fix") {
      o.fix = true;
    } else if (a == "--dry-run") {
      o.dry_run = true;
    } else if (a == "--format" || a.starts_with("--format=")) {
      std::string value;
      if (a == "--format") {
        if (i + 1 == args.size()) return _("--format needs a value: text, json or sarif");
        // The next argument is taken whatever it looks like, so "--format --strict" is refused as
        // the unknown format '--strict'.
        value = args[++i];
      } else {
        // 9 is the length of "--format=": "--format=json" leaves "json", and "--format=" leaves an
        // empty value that is refused below.
        value = a.substr(9);
      }
      if (value == "text") {
        o.format = Format::text;
      } else if (value == "json") {
        o.format = Format::json;
      } else if (value == "sarif") {
        o.format = Format::sarif;
      } else {
        return _("unknown format '") + value + _("' (text, json or sarif)");
      }
    } else {
      return _("unknown option '") + a + "'";
    }
  }
  if (!o.help && o.paths.empty()) return _("no PATH given");
  return std::nullopt;
}

// Reads a file that the check was pointed at: a regular file of at most kMaxFileBytes,
// opened so that a pipe or device can never block the read.
Result<std::string> read_checked_file(const std::string& path) {
  // c_str() would end at the NUL, and open would then get a shorter path than the one given.
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return io_error(errno);
  // Type and size come from the open descriptor, not the path, so they describe the same file that
  // is read below.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return io_error(errno);
  if (S_ISDIR(st.st_mode)) return Error{_("a folder, not a file")};
  if (!S_ISREG(st.st_mode)) return Error{std::string(kNotRegularFileText)};
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    return Error{_("too large for a skill file (") + std::to_string(st.st_size / (1024 * 1024)) +
                 _(" MB; at most ") + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                 _(" MB are read)")};
  }
  std::string text;
  if (Status read = read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), text); !read) {
    return Error{read.error()};
  }
  // The file may have grown since fstat, so the limit is applied again to what was really read.
  if (text.size() > kMaxFileBytes) return Error{_("too large for a skill file")};
  return text;
}

// Lints the text and pairs each problem with its line. Links are looked up relative to the
// target's own folder.
std::vector<CheckedProblem> problems_of(const CheckTarget& target, std::string_view text) {
  SkillPlace place;
  place.folder_name = target.folder_name;
  place.missing = [&target](const std::vector<std::string>& paths) {
    return missing_skill_files(target.dir, paths);
  };
  std::vector<SkillProblem> problems = lint_skill_text(text, place);
  // Must run before the loop below, which moves the problems out; lines[i] belongs to problems[i].
  const std::vector<int> lines = skill_problem_lines(text, problems);
  std::vector<CheckedProblem> out;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    out.push_back({target.path, lines[i], std::move(problems[i])});
  }
  return out;
}

// Linting comes last, on the text as the fix left it, so the problems reported are the ones that
// remain.
FileResult check_file(const CheckTarget& target, const Options& options) {
  FileResult result;
  auto text = read_checked_file(target.path);
  if (!text) {
    result.unreadable = target.path + ": " + text.error();
    return result;
  }
  if (!is_valid_utf8(*text)) {
    result.note = target.path + _(": not UTF-8 text; checked as it stands, and not fixed");
  } else if (options.fix) {
    if (std::optional<std::string> fixed = fix_skill_text(*text)) {
      if (options.dry_run) {
        // The diff needs the old text, which the move on the next line overwrites.
        result.diff = unified_diff(target.path, *text, *fixed);
        *text = std::move(*fixed);  // the status is the one that --fix would give
      } else {
        // The file must still hold what was checked when the fixed text takes its place.
        const ReplaceCheck unchanged = [&](const std::string& final_path) -> Status {
          // A file that can no longer be read counts as changed too. The comparison uses *text by
          // reference, so *text must keep the old content until replace_file returns.
          auto now = read_checked_file(final_path);
          if (!now || *now != *text) return Error{_("it changed while it was being checked")};
          return {};
        };
        const Status written = replace_file(target.path, fixed->data(), fixed->size(),
                                            system_replace_steps(), unchanged);
        // On failure *text stays as read, so the problems listed are those of the unfixed content.
        if (!written) {
          result.note = target.path + _(": not fixed: ") + written.error();
        } else {
          result.fixed = true;
          *text = std::move(*fixed);
        }
      }
    }
  }
  result.problems = problems_of(target, *text);
  return result;
}

// Checks the files on a few threads; the results keep the order of the files.
std::vector<FileResult> check_files(const std::vector<CheckTarget>& files, const Options& options) {
  // Sized in full before any thread starts: each thread writes to different elements, which needs
  // no lock as long as the vector never grows.
  std::vector<FileResult> results(files.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // next++ hands out each index once; a thread stops at the first index past the end.
    for (std::size_t i = next++; i < files.size(); i = next++) {
      // An exception that left a thread's function would end the whole program, so it becomes the
      // result of this one file.
      try {
        results[i] = check_file(files[i], options);
      } catch (const std::exception& e) {
        results[i].unreadable = files[i].path + ": " + e.what();
      }
    }
  };
  // One thread for every 64 files, rounded up, but no more than the processor offers: 64 files
  // take 1, 65 take 2, and 640 on 8 cores take 8, not 10. hardware_concurrency may return 0, hence
  // the floor of 1.
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
      std::max(1u, std::thread::hardware_concurrency()), (files.size() + 63) / 64));
  std::vector<std::thread> pool;
  try {
    // Counts from 1 because the calling thread does a share of the work itself.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than hoped: the ones there are do the work.
  }
  work();
  // The threads use next and results in this stack frame, so they must end before it returns.
  for (std::thread& t : pool) t.join();
  return results;
}

}  // namespace

std::string program_help_text() {
  return _(
      "Usage: penrook [FILE]\n"
      "       penrook check [OPTIONS] PATH...\n"
      "\n"
      "PenRook is a Markdown editor for Claude skills. With FILE it opens the file;\n"
      "without, the last document or an empty one.\n"
      "\n"
      "Commands:\n"
      "  check    check skill files from the terminal, CI or a pre-commit hook\n"
      "           (no display needed; see 'penrook check --help')\n"
      "\n"
      "Options:\n"
      "  -h, --help    show this help and exit\n"
      "  --version     show the version and the commit it was built from, and exit\n");
}

// Options, formats and exit statuses are written out here by hand; a change to parse_options or to
// the status rule below needs one here too.
std::string check_help_text() {
  return _(
      "Usage: penrook check [OPTIONS] PATH...\n"
      "\n"
      "Checks skills against the Agent Skills format with the editor's rules: the\n"
      "frontmatter's name, description, compatibility and metadata, whether the block\n"
      "is valid YAML, the relative links of the body and its length. PATH is a\n"
      "SKILL.md, a skill folder, or a folder searched for SKILL.md files (12 levels\n"
      "down, skipping .git and node_modules, following no symbolic links).\n"
      "\n"
      "Options:\n"
      "  --format FORMAT  text (default): 'file:line: severity rule: message' lines and\n"
      "                   a summary; json; or sarif (SARIF 2.1.0)\n"
      "  --strict         warnings count as errors for the exit status\n"
      "  --fix            apply the fixes that keep the skill's data: repair a block that\n"
      "                   strict YAML readers reject, quote a name or description that\n"
      "                   YAML would read as another type; files are replaced atomically\n"
      "                   and only the lines that need it change\n"
      "  --dry-run        with --fix: print the changes as a unified diff (for 'patch')\n"
      "                   instead of writing them; nothing else is printed\n"
      "  -h, --help       show this help and exit\n"
      "\n"
      "Exit status: 0 when no error was found, 1 when at least one was (with --strict,\n"
      "or a warning), 2 for bad usage or a path that could not be read.\n");
}

// Bad usage and --help return before any path is touched. colour matters only to the text report.
CheckOutput run_check_command(const std::vector<std::string>& args, bool colour) {
  CheckOutput out;
  Options options;
  if (const auto bad = parse_options(args, options)) {
    out.err = usage_error(*bad);
    out.status = 2;
    return out;
  }
  if (options.help) {
    out.out = check_help_text();
    return out;
  }
  // check_file looks at dry_run only inside its fix branch, so --dry-run alone has to switch fix
  // on.
  if (options.dry_run) options.fix = true;

  const CheckTargets targets = collect_check_targets(options.paths);
  bool unreadable = !targets.unreadable.empty();
  for (const std::string& line : targets.unreadable) out.err += line + "\n";
  for (const std::string& line : targets.notes) out.err += line + "\n";

  const std::vector<FileResult> results = check_files(targets.files, options);
  CheckSummary summary;
  std::string diffs;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FileResult& r = results[i];
    if (r.note) out.err += *r.note + "\n";
    if (r.unreadable) {
      out.err += *r.unreadable + "\n";
      unreadable = true;
      continue;
    }
    ++summary.files;
    if (r.fixed) summary.fixed.push_back(targets.files[i].path);
    diffs += r.diff;
    summary.problems.insert(summary.problems.end(), r.problems.begin(), r.problems.end());
  }

  bool failed = false;
  for (const CheckedProblem& p : summary.problems) {
    // With --strict a problem of any severity fails the run; otherwise only errors do.
    failed = failed || p.problem.severity == SkillSeverity::error || options.strict;
  }
  // An unreadable path outranks problems: one such path beside ten errors gives 2, and the report
  // on the other files is still produced.
  out.status = unreadable ? 2 : failed ? 1 : 0;
  // A dry run overrides --format, which keeps the output a pure diff; the problems left after the
  // fixes show only in the status.
  if (options.dry_run) {
    out.out = diffs;
  } else if (options.format == Format::json) {
    out.out = check_json_report(summary);
  } else if (options.format == Format::sarif) {
    out.out = check_sarif_report(summary);
  } else {
    out.out = check_text_report(summary, colour);
  }
  return out;
}

}  // namespace penrook
