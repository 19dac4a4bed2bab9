// The skill files that `penrook check` reads for the paths on its command line: a file
// as it is named, and every SKILL.md below a folder, found as the skill catalogue
// finds them (12 folder levels down, ".git" and "node_modules" left out, no symbolic
// link followed below the folder named).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace penrook {

struct CheckTarget {
  std::string path;  // as the command line named it, or below a folder it named
  std::optional<std::string> folder_name;  // set for a SKILL.md: the folder's name
  std::string dir;                         // the folder that the file's links are resolved in
};

struct CheckTargets {
  std::vector<CheckTarget> files;
  // "path: reason" of what could not be read: a missing path, a folder that cannot be
  // listed, a SKILL.md that is no regular file.
  std::vector<std::string> unreadable;
  // "path: reason" of what was passed over on purpose (a folder loop).
  std::vector<std::string> notes;
};

CheckTargets collect_check_targets(const std::vector<std::string>& paths);

}  // namespace penrook
