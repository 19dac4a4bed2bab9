// Times write_binary through the command table on a PDF-sized byte list against
// copying the same file, in the same run:
//
//   ours:  run_command("write_binary", {"path": ..., "data": [37,80,68,...]}) — the
//          JSON argument text of a 20 MB file, decoded straight into bytes and written;
//   peer:  std::filesystem::copy_file of the same 20 MB file, and a plain read + write
//          of it (the bytes already as bytes: the floor for any bridge).
//
// It prints each figure (best of the repetitions), the ratio, the decoding speed in MB/s
// of JSON text, and the peak memory of each in a fresh child process (VmHWM), which
// for ours must stay below three times the size of the argument text. Times are given
// as wall-clock time and as the thread's CPU time, since a busy machine stretches the
// first but hardly the second; the rates use the CPU time.
//
// Usage: write_binary_bench [megabytes (default 20)] [repetitions (default 5)]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/bridge/arguments.h"
#include "core/bridge/commands.h"
#include "core/files/documents.h"
#include "core/platform/shell.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The command table needs a shell; write_binary never calls it.
class NoShell : public penrook::Shell {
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
  void post_to_main(std::function<void()> task) override { task(); }
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "write_binary_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string read_all(const fs::path& p) {
  auto content = penrook::read_whole_file(p.string());
  if (!content) die("cannot read " + p.string() + ": " + content.error());
  return std::move(*content);
}

void write_all(const fs::path& p, std::string_view bytes) {
  if (auto written = penrook::write_whole_file(p.string(), bytes); !written)
    die("cannot write " + p.string() + ": " + written.error());
}

// The argument object a page sends: {"path":"...","data":[b0,b1,...]}.
std::string make_args(const std::string& target, const std::string& bytes) {
  std::string text = "{\"path\":\"" + target + "\",\"data\":[";
  text.reserve(text.size() + bytes.size() * 4 + 2);
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    unsigned v = static_cast<unsigned char>(bytes[i]);
    int n = 0;
    if (v >= 100) digits[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) digits[n++] = static_cast<char>('0' + v / 10 % 10);
    digits[n++] = static_cast<char>('0' + v % 10);
    text.append(digits, static_cast<std::size_t>(n));
  }
  text += "]}";
  return text;
}

// The peak resident size of this process image (VmHWM). Not ru_maxrss: Linux carries
// that across exec from the spawning parent's memory, which would hide our figure.
long peak_rss_kb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) die("cannot read /proc/self/status");
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  if (kb < 0) die("no VmHWM in /proc/self/status");
  return kb;
}

// --- child mode: one operation in a fresh process, reporting its peak memory ------------

int child_main(const std::string& mode, const std::string& a, const std::string& b) {
  long before = peak_rss_kb();
  if (mode == "ours") {
    std::string args = read_all(a);  // the text as the bridge holds it
    long loaded = peak_rss_kb();
    NoShell shell;
    penrook::PendingFile pending;
    penrook::CommandContext context{shell, pending};
    auto result = penrook::run_command(context, "write_binary", args);
    if (!result) die("write_binary failed: " + result.error());
    std::printf("%ld %ld %ld\n", before, loaded, peak_rss_kb());
  } else if (mode == "copy") {
    fs::copy_file(a, b, fs::copy_options::overwrite_existing);
    std::printf("%ld %ld %ld\n", before, before, peak_rss_kb());
  } else if (mode == "readwrite") {
    std::string bytes = read_all(a);
    long loaded = peak_rss_kb();
    write_all(b, bytes);
    std::printf("%ld %ld %ld\n", before, loaded, peak_rss_kb());
  } else {
    die("unknown child mode " + mode);
  }
  return 0;
}

struct Memory {
  long start_kb = 0, loaded_kb = 0, peak_kb = 0;
};

Memory measure_in_child(const std::string& mode, const std::string& a, const std::string& b) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string flag = "--child";
  std::vector<char*> argv = {self.data(),
                             flag.data(),
                             const_cast<char*>(mode.c_str()),
                             const_cast<char*>(a.c_str()),
                             const_cast<char*>(b.c_str()),
                             nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    die("cannot start the measuring child");
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Memory m;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out.c_str(), "%ld %ld %ld", &m.start_kb, &m.loaded_kb, &m.peak_kb) != 3)
    die("the measuring child failed (" + mode + ")");
  return m;
}

struct Timing {
  double wall = 1e300, cpu = 1e300;  // best of the repetitions, in seconds
};

double thread_cpu_seconds() {
  timespec ts;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Timing best_of(int repetitions, const std::function<void()>& run) {
  Timing best;
  for (int i = 0; i < repetitions; ++i) {
    double cpu_start = thread_cpu_seconds();
    auto start = Clock::now();
    run();
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
    best.cpu = std::min(best.cpu, thread_cpu_seconds() - cpu_start);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
    return child_main(argv[2], argv[3], argv[4]);

  const double megabytes = argc > 1 ? std::atof(argv[1]) : 20;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::size_t size = static_cast<std::size_t>(megabytes * 1000 * 1000);

  std::string tmpl = (fs::temp_directory_path() / "penrook-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) die("mkdtemp");
  const fs::path dir = tmpl;
  const fs::path source = dir / "source.pdf", ours_out = dir / "ours.pdf",
                 copy_out = dir / "copy.pdf", rw_out = dir / "readwrite.pdf",
                 args_file = dir / "args.json";

  std::string bytes(size, '\0');
  std::mt19937_64 random(20260709);
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t r = random();
    std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, size - i));
  }
  write_all(source, bytes);
  const std::string args = make_args(ours_out.string(), bytes);
  write_all(args_file, args);
  const double text_mb = static_cast<double>(args.size()) / 1e6;

  NoShell shell;
  penrook::PendingFile pending;
  penrook::CommandContext context{shell, pending};

  // Ours: decode + write through the command table, as the bridge calls it.
  Timing ours = best_of(repetitions, [&] {
    auto result = penrook::run_command(context, "write_binary", args);
    if (!result) die("write_binary failed: " + result.error());
  });
  if (read_all(ours_out) != bytes) die("write_binary wrote different bytes");

  // Ours, the decoding alone.
  constexpr penrook::ArgSpec kSpecs[] = {{"path", penrook::ArgType::kText},
                                         {"data", penrook::ArgType::kByteList}};
  Timing decode = best_of(repetitions, [&] {
    auto decoded = penrook::decode_arguments("write_binary", kSpecs, args);
    if (!decoded || decoded->bytes(1).size() != size) die("decoding failed");
  });

  // Ours, the write of the decoded bytes alone.
  auto decoded = penrook::decode_arguments("write_binary", kSpecs, args);
  if (!decoded) die("decoding failed");
  Timing write_only = best_of(repetitions, [&] {
    write_all(ours_out, std::string_view(reinterpret_cast<const char*>(decoded->bytes(1).data()),
                                         decoded->bytes(1).size()));
  });
  decoded = penrook::Error{"released"};

  // Peers: copying the file.
  Timing copy = best_of(
      repetitions, [&] { fs::copy_file(source, copy_out, fs::copy_options::overwrite_existing); });
  Timing read_write = best_of(repetitions, [&] { write_all(rw_out, read_all(source)); });
  if (read_all(copy_out) != bytes || read_all(rw_out) != bytes) die("a peer wrote different bytes");

  Memory m_ours = measure_in_child("ours", args_file.string(), (dir / "unused").string());
  Memory m_copy = measure_in_child("copy", source.string(), copy_out.string());
  Memory m_rw = measure_in_child("readwrite", source.string(), rw_out.string());

  const double file_mb = static_cast<double>(size) / 1e6;
  std::printf("write_binary_bench: %.1f MB file, %.1f MB of JSON argument text, best of %d\n\n",
              file_mb, text_mb, repetitions);
  std::printf("%-46s %9s %9s %12s %14s\n", "", "wall (ms)", "CPU (ms)", "MB/s (JSON)",
              "peak RSS (MB)");
  auto row = [&](const char* name, const Timing& t, bool rate, const Memory* m) {
    char rate_text[32] = "-", memory_text[32] = "-";
    if (rate) std::snprintf(rate_text, sizeof rate_text, "%.0f", text_mb / t.cpu);
    if (m) std::snprintf(memory_text, sizeof memory_text, "%.1f", m->peak_kb / 1024.0);
    std::printf("%-46s %9.1f %9.1f %12s %14s\n", name, t.wall * 1e3, t.cpu * 1e3, rate_text,
                memory_text);
  };
  row("ours: run_command write_binary (decode+write)", ours, true, &m_ours);
  row("ours: argument decoding alone", decode, true, nullptr);
  row("ours: write of the decoded bytes alone", write_only, false, nullptr);
  row("peer: std::filesystem::copy_file", copy, false, &m_copy);
  row("peer: read whole file + write", read_write, false, &m_rw);
  std::printf("\nratio ours / copy_file (wall, CPU):   %.1f, %.1f\n", ours.wall / copy.wall,
              ours.cpu / copy.cpu);
  std::printf("ratio ours / read+write (wall, CPU):  %.1f, %.1f\n", ours.wall / read_write.wall,
              ours.cpu / read_write.cpu);
  const double text_kb = static_cast<double>(args.size()) / 1024.0;
  std::printf(
      "ours peak RSS / JSON text size:       %.2f (target < 3; at start %.1f MB, "
      "with the text read %.1f MB)\n",
      m_ours.peak_kb / text_kb, m_ours.start_kb / 1024.0, m_ours.loaded_kb / 1024.0);
  std::printf("ours JSON throughput (CPU, wall):     %.0f, %.0f MB/s (target >= 200)\n",
              text_mb / ours.cpu, text_mb / ours.wall);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
