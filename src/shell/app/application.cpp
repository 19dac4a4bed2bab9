#include "shell/app/application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/command_line.h"
#include "core/app/launch.h"
#include "core/app/pending_file.h"
#include "core/base/app_info.h"
#include "core/base/translation.h"
#include "shell/app/gtk_shell.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/webview/remote_content.h"

namespace penrook::shell {
namespace {

struct Program {
  PendingFile pending;
  std::vector<std::string> open_urls;
  bool automation = false;
  std::unique_ptr<GtkShell> shell;
};

[[noreturn]] void fail_setup(const std::string& error) {
  std::fprintf(stderr, _("Failed to setup app: %s\n"), error.c_str());
  std::exit(1);
}

void on_activate(GtkApplication* app, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->shell) return;  // activation again (the desktop asking) re-creates nothing
  program->shell = std::make_unique<GtkShell>(app, program->pending, program->automation);
  for (const WindowSpec* spec : kStartupWindows)
    if (auto created = program->shell->create_window(*spec); !created) fail_setup(created.error());
  if (auto ready = setup_app(*program->shell); !ready) fail_setup(ready.error());
  // A document-open request of the launch, now that the start-up windows exist.
  handle_open_urls(*program->shell, program->pending, program->open_urls);
}

}  // namespace

int run_application(int argc, char** argv) {
  Program program;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) program.automation = true;
  program.pending.store_initial(scan_command_line(argc, argv));
  program.open_urls = url_arguments(argc, argv);

  // The program's options are its own: GTK is initialised without the command line.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs(
        _("PenRook cannot start: no display could be opened. Run it in a desktop session "
          "(DISPLAY or WAYLAND_DISPLAY set), or under a virtual X server such as xvfb-run.\n"),
        stderr);
    return 1;
  }
  // The content filter compiles while the application starts; the windows' pages load
  // once it is there.
  prepare_remote_content_filter();
  auto app = adopt(gtk_application_new(std::string(kAppId).c_str(), G_APPLICATION_NON_UNIQUE));
  if (!app) {
    std::fputs(_("Failed to build the application: GTK refused the application object\n"), stderr);
    return 1;
  }
  g_set_application_name(std::string(kProductName).c_str());
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &program);
  const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
  // The shell's windows and handlers go while the application still exists.
  program.shell.reset();
  return status;
}

}  // namespace penrook::shell
