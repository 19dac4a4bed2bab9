/*
 * Builds the list of skills folders, resolves a command's choice against it, and guards which
 * places may be used. The list is made afresh on each call from the home folder and the given
 * settings, with the built-in folders first. Adding a folder checks it against that list and
 * against the forbidden places before the settings are saved; removing one changes the settings
 * alone. Paths are compared without trailing slashes, and a project folder's path doubles as its
 * id.
 */
#include "core/skills/skill_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/base/json_text.h"
#include "core/base/path_join.h"
#include "core/base/translation.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/home_folder.h"

namespace penrook {

namespace {

// Project ids begin with "/", so they cannot clash with these two.
constexpr const char* kClaudeId = "claude";
constexpr const char* kAgentsId = "agents";

// The agents whose own documentation names the shared folder.
const std::vector<std::string>& shared_agents() {
  static const std::vector<std::string> agents{"Codex", "Cursor", "GitHub Copilot", "Gemini CLI",
                                               "OpenCode"};
  return agents;
}

// Folders of the system: a skills folder there (or one that leads there) would let
// an install or a removal act on the system's own files.
constexpr std::string_view kSystemFolders[] = {"/bin",   "/boot",  "/dev",    "/etc",  "/lib",
                                               "/lib32", "/lib64", "/libx32", "/proc", "/run",
                                               "/sbin",  "/srv",   "/sys",    "/usr",  "/var"};

// "/a//" becomes "/a", while "/" stays as it is.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Gives nothing for a path that does not fully resolve, so callers must handle folders that are
// yet to be made.
std::optional<std::string> real_path(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// Where `path` leads once every link on the way is followed: the deepest part that
// exists resolved, the names that do not exist yet after it.
std::string resolved_as_far_as_exists(const std::string& path) {
  std::string head = without_trailing_slashes(path);
  std::string tail;
  // Each round moves the last name from head to tail until head resolves. With only /home/u
  // existing, "/home/u/new/skills" tries three heads, and "new/skills" is then joined to the real
  // path of /home/u.
  for (;;) {
    // Cutting "/new" at its slash leaves an empty head, which stands for the root.
    if (auto real = real_path(head.empty() ? "/" : head)) {
      return tail.empty() ? *real : join_path(*real, tail);
    }
    const std::size_t slash = head.rfind('/');
    // Only a relative path can run out of slashes; it comes back unchanged.
    if (slash == std::string::npos) return path;
    const std::string name = head.substr(slash + 1);
    tail = tail.empty() ? name : join_path(name, tail);
    head.resize(slash);
  }
}

bool is_inside(std::string_view path, std::string_view folder) {
  // The slash after the prefix matters: "/usr/lib" is inside "/usr", but "/usrlocal" is not.
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

Result<std::string> home() {
  auto found = home_folder();
  if (!found) return Error{found.error()};
  if (!is_valid_utf8(*found)) return Error{_("the home folder's name is not valid UTF-8")};
  return without_trailing_slashes(*found);
}

}  // namespace

std::vector<std::string> agents_reading(const std::string& path) {
  const std::string p = without_trailing_slashes(path);
  // The leading slash makes the whole folder name count: "/repo/my.claude/skills" does not match.
  if (p.ends_with("/.claude/skills")) return {"Claude Code"};
  if (p.ends_with("/.agents/skills")) return shared_agents();
  return {};
}

Result<std::vector<SkillFolder>> skill_folders(const SkillFolderSettings& settings) {
  auto home_path = home();
  if (!home_path) return Error{home_path.error()};
  std::vector<SkillFolder> out{
      {kClaudeId, join_path(join_path(*home_path, ".claude"), "skills"), {"Claude Code"}},
      {kAgentsId, join_path(join_path(*home_path, ".agents"), "skills"), shared_agents()},
  };
  for (const std::string& project : settings.projects)
    out.push_back({project, project, agents_reading(project)});
  return out;
}

Result<SkillFolder> find_skill_folder(const std::optional<std::string>& to) {
  // A project folder's path may come with a final slash; its id has none.
  const std::string id =
      to && to->starts_with('/') ? without_trailing_slashes(*to) : to.value_or(kClaudeId);
  // The built-in ids need no settings, so finding them does not depend on the stored project
  // folders.
  const SkillFolderSettings settings =
      id == kClaudeId || id == kAgentsId ? SkillFolderSettings{} : load_skill_folder_settings();
  auto folders = skill_folders(settings);
  if (!folders) return Error{folders.error()};
  for (SkillFolder& folder : *folders)
    if (folder.id == id) return std::move(folder);
  return Error{"\u201c" + utf8_lossy(id) +
               _("\u201d is not one of PenRook's skills folders; add it in Settings first. Nothing "
                 "was written.")};
}

std::string folder_display(const SkillFolder& folder) {
  if (folder.id == kClaudeId) return "~/.claude/skills";
  if (folder.id == kAgentsId) return "~/.agents/skills";
  return utf8_lossy(folder.path);
}

Status check_skills_folder_place(const SkillFolder& folder) {
  // The resolved path is what gets tested, so a link in an ordinary place that leads to /etc is
  // refused like /etc itself.
  const std::string real = resolved_as_far_as_exists(folder.path);
  const std::string shown = folder_display(folder);
  // Stays empty when no link changed the path, so the message names a second place only if there
  // is one.
  const std::string leads = real == folder.path ? "" : " (it leads to " + utf8_lossy(real) + ")";
  if (real == "/")
    return Error{shown + _(" leads to the root folder; PenRook does not install there.")};
  for (std::string_view system : kSystemFolders) {
    // Everything below a system folder is refused as well, unlike the root and home tests, which
    // refuse just the folder itself.
    if (is_inside(real, system))
      return Error{shown + _(" is a system folder") + leads +
                   _("; PenRook does not install or remove anything there.")};
  }
  // Without a usable home folder there is nothing to compare with, and this test is skipped.
  if (auto home_path = home()) {
    // Home is resolved too; otherwise a home reached through a link would never equal the resolved
    // folder.
    const std::string real_home = real_path(*home_path).value_or(*home_path);
    if (real == real_home)
      return Error{shown + _(" is the home folder itself") + leads +
                   _("; PenRook does not install or remove anything there.")};
  }
  return {};
}

Result<SkillFolderSettings> add_skill_folder(const std::string& given) {
  if (!given.starts_with('/') || has_nul(given))
    return Error{_("A skills folder must be an absolute path.")};
  const std::string path = without_trailing_slashes(given);
  SkillFolderSettings settings = load_skill_folder_settings();
  auto folders = skill_folders(settings);
  if (!folders) return Error{folders.error()};
  for (const SkillFolder& folder : *folders) {
    if (folder.path != path) continue;
    // A project folder's id is its path, so a match here means it was added before and nothing
    // needs saving. A built-in folder has the same path but a different id, and falls through to
    // the refusal.
    if (folder.id == path) return settings;  // already listed
    return Error{folder_display(folder) + _(" is always listed.")};
  }
  struct stat st;
  // A path that does not exist yet passes, because an install makes the missing folders.
  if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return Error{"\u201c" + utf8_lossy(path) + _("\u201d is a file, not a folder.")};
  // The path serves as the id here too, so a refusal shows it in full.
  if (Status place = check_skills_folder_place({path, path, {}}); !place)
    return Error{place.error()};
  settings.projects.push_back(path);
  if (Status saved = save_skill_folder_settings(settings); !saved) return Error{saved.error()};
  return settings;
}

Status remove_skill_folder(const std::string& given) {
  const std::string path = without_trailing_slashes(given);
  SkillFolderSettings settings = load_skill_folder_settings();
  const auto before = settings.projects.size();
  std::erase(settings.projects, path);
  // The defaults hold folder ids, so the same path must go from there, or a default would name a
  // folder no longer listed.
  std::erase(settings.defaults, path);
  // An unchanged size means the folder was not listed, and the settings file is left unwritten.
  if (settings.projects.size() == before) return {};
  return save_skill_folder_settings(settings);
}

std::string skill_folders_to_json(const std::vector<SkillFolder>& folders,
                                  const SkillFolderSettings& settings) {
  nlohmann::json out = nlohmann::json::array();
  for (const SkillFolder& folder : folders) {
    struct stat st;
    // stat follows links, so a link to a folder counts as existing, while a dangling link or a
    // file does not.
    const bool exists = ::stat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool is_default = std::find(settings.defaults.begin(), settings.defaults.end(),
                                      folder.id) != settings.defaults.end();
    out.push_back({{"id", folder.id},
                   {"path", folder.path},
                   {"agents", folder.agents},
                   {"exists", exists},
                   {"default", is_default}});
  }
  return json::sorted_text(out);
}

}  // namespace penrook
