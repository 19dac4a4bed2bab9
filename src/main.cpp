// Program entry: scan the command line, then hand over to the shell.
#include "shell/app/application.h"

int main(int argc, char** argv) {
  return penrook::shell::run_application(argc, argv);
}
