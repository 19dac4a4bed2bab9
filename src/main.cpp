// Program entry: scan the command line, then hand over to the shell.
#include <cstdio>
#include <cstring>

#include "core/app/version_text.h"
#include "shell/app/application.h"

int main(int argc, char** argv) {
  // Answered before GTK starts, so it needs no display.
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", penrook::version_text().c_str());
    return 0;
  }
  return penrook::shell::run_application(argc, argv);
}
