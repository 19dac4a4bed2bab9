// The settings page's ways out of a skill card: opening the skill's SKILL.md in the
// editor window, and showing the skill's folder in the desktop's file manager.
#pragma once

#include <string>

#include "core/base/result.h"
#include "core/platform/shell.h"

namespace penrook {

// Finds the SKILL.md (any letter case) in the folder `dir`, asks the editor window to
// open it (the `open-file` event) and brings that window forward.
// Errors: "Skill folder not found: <dir>", "No SKILL.md in <dir>".
Status open_skill_in_editor(Shell& shell, const std::string& dir);

// Shows the existing folder `dir` in the file manager. Anything but an existing
// folder is refused with "Not a folder: <dir>"; nothing is started then.
Status show_skill_folder(Shell& shell, const std::string& dir);

}  // namespace penrook
