// Program entry: `check`, `--version` and `--help` are answered here, before any toolkit
// starts, so they need no display; any other command line goes to the shell, which
// reads the files and options in it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/check_command.h"
#include "core/app/translation_folder.h"
#include "core/app/version_text.h"
#include "core/base/translation.h"
#include "shell/app/application.h"

namespace {

void write_all(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

bool colour_terminal() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR") &&
         !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The commands speak the user's language as the windows do.
  penrook::start_translations(penrook::translation_folder());
  if (argc >= 2 && std::strcmp(argv[1], "check") == 0) {
    const std::vector<std::string> args(argv + 2, argv + argc);
    const penrook::CheckOutput result = penrook::run_check_command(args, colour_terminal());
    write_all(STDOUT_FILENO, result.out);
    write_all(STDERR_FILENO, result.err);
    return result.status;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", penrook::version_text().c_str());
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    write_all(STDOUT_FILENO, penrook::program_help_text());
    return 0;
  }
  return penrook::shell::run_application(argc, argv);
}
