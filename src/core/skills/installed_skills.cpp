/*
 * Reads the skills folder afresh on each call and keeps no state. Listing collects the names,
 * sorts them, then classifies each one through lstat, stat and a search for a skill file, and
 * reads the stored text of links. The JSON step works from the finished list without touching the
 * disk, so it must be given the same folder that was listed for its paths to be right.
 */
#include "core/skills/installed_skills.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "core/base/byte_escape.h"
#include "core/base/strict_json.h"
#include "core/files/file_io.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

// unique_ptr calls the deleter for non-null pointers alone, so a failed opendir never reaches
// closedir.
struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

std::string join(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name; "/name" would point at the root.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

// The folder (reached through links) holds a regular SKILL.md, any letter case.
bool holds_skill_file(const std::string& folder) {
  DirHandle dir(::opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_skill_file_name(entry->d_name)) continue;
    struct stat st;
    // Flag 0 makes fstatat follow links, so a SKILL.md that links to a regular file counts, while
    // a folder of that name does not.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      return true;
  }
  return false;
}

InstalledKind kind_of(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself; with stat a link to a folder would pass for a real folder.
  if (::lstat(path.c_str(), &st) != 0) return InstalledKind::kOther;
  if (S_ISDIR(st.st_mode)) return InstalledKind::kFolder;
  if (!S_ISLNK(st.st_mode)) return InstalledKind::kOther;
  // Any failure to follow the link counts as dangling, a loop of links included.
  if (::stat(path.c_str(), &st) != 0) return InstalledKind::kDangling;
  return S_ISDIR(st.st_mode) && holds_skill_file(path) ? InstalledKind::kSkill
                                                       : InstalledKind::kNoSkill;
}

}  // namespace

std::vector<InstalledEntry> list_installed_skills(const std::string& folder) {
  std::vector<InstalledEntry> out;
  // c_str() would end at the NUL, and a different, shorter path would be listed.
  if (has_nul(folder)) return out;
  DirHandle dir(::opendir(folder.c_str()));
  if (!dir) return out;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = join(folder, name);
    InstalledEntry entry{name, kind_of(path), {}};
    if (entry.kind == InstalledKind::kSkill || entry.kind == InstalledKind::kDangling ||
        entry.kind == InstalledKind::kNoSkill) {
      entry.target = read_link(path).value_or("");
    }
    out.push_back(std::move(entry));
  }
  return out;
}

const char* installed_kind_name(InstalledKind kind) {
  switch (kind) {
    case InstalledKind::kSkill:
      return "skill";
    case InstalledKind::kDangling:
      return "dangling";
    case InstalledKind::kNoSkill:
      return "no-skill";
    case InstalledKind::kFolder:
      return "folder";
    case InstalledKind::kOther:
      break;
  }
  return "other";
}

std::string installed_to_json(const std::string& folder,
                              const std::vector<InstalledEntry>& entries) {
  std::string out = "[";
  for (const InstalledEntry& e : entries) {
    // The opening bracket alone is size 1, so the first entry gets no comma.
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, escape_bytes(e.name));
    out += ",\"kind\":";
    json::append_string(out, installed_kind_name(e.kind));
    out += ",\"target\":";
    json::append_string(out, escape_bytes(e.target));
    out += ",\"path\":";
    json::append_string(out, escape_bytes(join(folder, e.name)));
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace penrook
