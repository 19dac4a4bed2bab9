/*
 * Carries out two actions on a skill folder: opening its SKILL.md in the editor and showing the
 * folder in the file manager. Both refuse a path that is not an existing folder before anything is
 * asked of the shell.
 */
#include "core/skills/skill_actions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/base/unique_dir.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/platform/window_spec.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

bool is_folder(const std::string& dir) {
  struct stat st;
  // The test for an empty path also makes dir.back() valid in open_skill_in_editor.
  return !dir.empty() && !has_nul(dir) && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status open_skill_in_editor(Shell& shell, const std::string& dir) {
  if (!is_folder(dir)) return Error{_("Skill folder not found: ") + utf8_lossy(dir)};
  UniqueDir listing(::opendir(dir.c_str()));
  std::string file;
  // A folder that cannot be listed skips the loop and ends in the "No SKILL.md" error.
  while (listing && file.empty()) {
    const dirent* entry = ::readdir(listing.get());
    if (!entry) break;
    if (!is_skill_file_name(entry->d_name)) continue;
    const std::string path = dir + (dir.back() == '/' ? "" : "/") + entry->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) file = path;
  }
  if (file.empty()) return Error{_("No SKILL.md in ") + utf8_lossy(dir)};
  // Sent whether or not the main window exists; only showing and focusing depend on it, and their
  // results do not change the outcome.
  shell.emit("open-file", json::quote(file));
  if (shell.has_window(window_label::kMain)) {
    (void)shell.show_window(window_label::kMain);
    (void)shell.focus_window(window_label::kMain);
  }
  return {};
}

Status show_skill_folder(Shell& shell, const std::string& dir) {
  if (!is_folder(dir)) return Error{_("Not a folder: ") + utf8_lossy(dir)};
  shell.show_folder(dir);
  return {};
}

}  // namespace penrook
