// The relative links of a skill's body: the files that its Markdown links and images
// name inside the skill's folder, and which of them are missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penrook {

// A relative link of the body: as written, and as a path below the skill folder with
// "." and ".." resolved (nothing when it climbs out of the folder).
struct SkillLink {
  std::string target;
  std::optional<std::string> path;
};

// The distinct relative links and images of a Markdown body, in order: inline
// `[..](target)` and `![..](target)` and reference definitions `[id]: target`, outside
// fenced code blocks and code spans. Web addresses, other schemes, "#anchors" and
// absolute paths are not relative links; a "#fragment" or "?query" is dropped and
// "%XX" escapes are decoded.
std::vector<SkillLink> skill_links(std::string_view body);

// Those of `paths` (relative, as skill_links gives them) that name nothing in `dir`.
std::vector<std::string> missing_skill_files(const std::string& dir,
                                             const std::vector<std::string>& paths);

// The same, looked up relative to the open folder `dir_fd`, as a scan that holds the
// folder open does without resolving its path again.
std::vector<std::string> missing_skill_files_at(int dir_fd, const std::vector<std::string>& paths);

}  // namespace penrook
