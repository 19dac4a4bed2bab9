// The skills folders PenRook installs into: Claude Code's ~/.claude/skills (the
// default), the shared ~/.agents/skills that other agents read, and the project
// folders the user added. Each has an id ("claude", "agents", or a project folder's
// absolute path) and the agents known to read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/settings/skill_folder_settings.h"

namespace penrook {

struct SkillFolder {
  std::string id;
  std::string path;  // absolute
  std::vector<std::string> agents;

  bool operator==(const SkillFolder&) const = default;
};

// The agents that read a project folder, known from its last two names: a
// repository's .claude/skills is Claude Code's, its .agents/skills the shared one's;
// any other folder has none known.
std::vector<std::string> agents_reading(const std::string& path);

// The built-in folders, then the project folders of `settings`. Fails without an
// absolute home folder whose name is UTF-8.
Result<std::vector<SkillFolder>> skill_folders(const SkillFolderSettings& settings);

// The folder that a command's `to` names: nothing or "claude" is ~/.claude/skills,
// "agents" is ~/.agents/skills, an absolute path must be a project folder the user
// added. Anything else is refused, so that no command writes where the user never chose.
Result<SkillFolder> find_skill_folder(const std::optional<std::string>& to);

// How messages name a folder: "~/.claude/skills", "~/.agents/skills", or its path.
std::string folder_display(const SkillFolder& folder);

// A skills folder must not be, or lead to, the root, a system folder (/bin, /etc,
// /usr, …) or the home folder itself: links made or removed there would act on the
// system. The folder is resolved through every link on the way, as far as it exists.
Status check_skills_folder_place(const SkillFolder& folder);

// Adds an absolute folder to the project folders (an existing entry is fine); a path
// that is relative, a file, a system folder, or a built-in folder is refused.
// Returns the stored settings.
Result<SkillFolderSettings> add_skill_folder(const std::string& path);

// Forgets a project folder; its content is never touched. A folder not listed is fine.
Status remove_skill_folder(const std::string& path);

// [{"id","path","agents","exists","default"}] for the folders of `settings`.
std::string skill_folders_to_json(const std::vector<SkillFolder>& folders,
                                  const SkillFolderSettings& settings);

}  // namespace penrook
