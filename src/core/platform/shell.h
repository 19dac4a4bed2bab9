// The seam between the program's logic and the platform: everything the core asks
// of the window shell. The GTK shell implements it; tests give the core a recording
// fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/platform/window_spec.h"

namespace penrook {

// The menu bar as data belongs to the menu room; the seam only passes it on, so its
// callers and implementations include `core/menu/menu_model.h` themselves.
struct MenuBar;

class Shell {
 public:
  virtual ~Shell() = default;

  // Delivers an event to every open page; the payload is JSON text. Failures are dropped.
  virtual void emit(std::string_view event, const std::string& payload_json) = 0;

  virtual bool has_window(std::string_view label) = 0;
  virtual Status create_window(const WindowSpec& spec) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status close_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;

  // Replaces the installed menu bar whole; on error the previous bar stays.
  virtual Status install_menu_bar(const MenuBar& bar) = 0;

  // Starts the desktop's URL opener for an already checked web address; not waited for.
  virtual void open_url(const std::string& url) = 0;

  // Shows an already checked, existing folder in the desktop's file manager; not
  // waited for, failures dropped.
  virtual void show_folder(const std::string& dir) = 0;

  // GTK's own parts (the menu bar, the file dialogs) in the dark or the light theme, as
  // the editor page shows itself.
  virtual void use_dark_theme(bool dark) = 0;

  // Watches the file at `path` for changes by other programs (nothing: stops
  // watching); each change is judged by the command context's DocumentWatch.
  virtual void watch_file(const std::optional<std::string>& path) = 0;

  // Watches the folder `dir` and the folders below it for files made, renamed or
  // deleted (nothing: stops watching); each change is told to the pages as the event
  // "folder-changed" with the folder's path.
  virtual void watch_folder(const std::optional<std::string>& /*dir*/) {}

  // The codes of the languages whose spelling dictionaries are installed, in the order
  // the Spelling menu lists them (the desktop's language first).
  virtual std::vector<std::string> spelling_languages() { return {}; }

  // Turns the engine's check of spelling as the user types on or off, in `language`
  // (a dictionary code; "" when none is installed).
  virtual void set_spell_checking(bool /*enabled*/, const std::string& /*language*/) {}

  // Runs a task on the main thread, in the order posted. Safe from any thread.
  virtual void post_to_main(std::function<void()> task) = 0;
};

}  // namespace penrook
