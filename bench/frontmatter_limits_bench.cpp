// The time and peak memory to read the hostile frontmatter blocks (bench/hostile_blocks.h)
// as the catalogue and the skill checks do (read_skill_frontmatter, then the checks of
// the whole text), beside libyaml's bare event stream over the same block, the parser
// every reader of the block sits on. Each case runs in a fresh child process, which is
// stopped after the time limit (default 30 s).
//
//   build/frontmatter_limits_bench [seconds]
#include <sys/wait.h>
#include <unistd.h>
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_lint.h"
#include "hostile_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

long peak_rss_kb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long kb = -1;
  char line[256];
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  if (status) std::fclose(status);
  return kb;
}

// Every event of the block's content, as a reader without limits sees them.
void libyaml_events(std::string_view text) {
  const std::size_t start = text.find('\n') + 1;
  const std::size_t end = text.find("\n---", start) + 1;
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()) + start,
                               end - start);
  yaml_event_t event;
  while (yaml_parser_parse(&parser, &event)) {
    const bool done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    if (done) break;
  }
  yaml_parser_delete(&parser);
}

struct Figure {
  double ms = -1;  // -1: stopped at the time limit
  long peak_kb = 0;
  std::size_t bytes = 0;
  std::string verdict;
};

// Runs one case in a child: which 0 = ours, 1 = the bare event stream.
Figure measure(std::size_t index, int which, int seconds) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string text = penrook::hostile::blocks()[index].make();
    const auto t0 = Clock::now();
    std::string verdict = "-";
    if (which == 0) {
      const auto fm = penrook::read_skill_frontmatter(text);
      const auto problems = penrook::lint_skill_text(text, fm, {});
      verdict = fm.yaml_error ? fm.yaml_error->message : "valid YAML";
      (void)problems;
    } else {
      libyaml_events(text);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const std::string line = std::to_string(ms) + " " + std::to_string(peak_rss_kb()) + " " +
                             std::to_string(text.size()) + " " + verdict;
    if (::write(out[1], line.data(), line.size()) < 0) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(out[1]);
  std::string got;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(out[0]);
      return {};
    }
    ::usleep(2000);
  }
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  ::close(out[0]);
  Figure f;
  char verdict[400] = "";
  std::sscanf(got.c_str(), "%lf %ld %zu %399[^\n]", &f.ms, &f.peak_kb, &f.bytes, verdict);
  f.verdict = verdict;
  return f;
}

std::string time_text(const Figure& f, int seconds) {
  if (f.ms < 0) return "> " + std::to_string(seconds) + " s";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", f.ms);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  // Only the labels and sizes stay here, so that each child starts small.
  std::vector<std::string> cases;
  for (const auto& b : penrook::hostile::blocks()) cases.push_back(b.label);
  std::printf("%-30s %9s %14s %10s  %-28s %14s %10s\n", "block", "size", "ours", "peak MB",
              "verdict", "libyaml events", "peak MB");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Figure ours = measure(i, 0, seconds);
    const Figure peer = measure(i, 1, seconds);
    std::printf("%-30s %7.2f MB %14s %10.1f  %-28s %14s %10.1f\n", cases[i].c_str(),
                std::max(ours.bytes, peer.bytes) / 1e6, time_text(ours, seconds).c_str(),
                ours.peak_kb / 1024.0, ours.ms < 0 ? "(stopped)" : ours.verdict.c_str(),
                time_text(peer, seconds).c_str(), peer.peak_kb / 1024.0);
    std::fflush(stdout);
  }
}
