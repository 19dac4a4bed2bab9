/*
 * Lists what a skills folder holds and turns such lists into JSON. For each directory entry the
 * kind is settled first from lstat and stat; that decides whether a link's text is read and
 * whether a SKILL.md is looked for. An entry's real path stays empty unless a SKILL.md was found
 * and the path could be resolved, and agent_skill_name relies on this to tell skills from the
 * rest. The JSON step groups entries by that name to find namesakes.
 */
#include "core/skills/installed_skills.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/base/byte_escape.h"
#include "core/base/json_text.h"
#include "core/base/path_join.h"
#include "core/base/unique_dir.h"
#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

// The SKILL.md of a folder (any letter case, a regular file), or nothing.
std::optional<std::string> skill_file_in(const std::string& folder) {
  // The first match in readdir's order wins, so in a folder with both SKILL.md and skill.md the
  // choice depends on the file system.
  UniqueDir dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_skill_file_name(entry->d_name)) continue;
    struct stat st;
    // With flags 0 fstatat follows links: a link to a regular file counts, and a folder named
    // SKILL.md is passed over.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      return join_path(folder, entry->d_name);
  }
  return std::nullopt;
}

// Enough of a SKILL.md to hold its frontmatter: the block is at the start, and a file of
// many megabytes is read no further.
constexpr std::size_t kFrontmatterReadLimit = 256 * 1024;

std::string head_of(const std::string& file) {
  std::string text;
  // O_NONBLOCK keeps the open from waiting if the path now names a FIFO, and fstat then judges the
  // file actually opened, not the one seen while listing.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return text;
  text.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kFrontmatterReadLimit));
  std::size_t got = 0;
  // A read may return less than asked for, so the loop goes on until the buffer is full. An
  // interrupted read is retried; the end of the file or another error keeps what has arrived.
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Drops the zero bytes that were never filled, as when the file shrank after fstat.
  text.resize(got);
  return text;
}

std::optional<std::string> canonical(const std::string& path) {
  // With a null buffer realpath allocates the result by malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

void read_skill(const std::string& path, InstalledEntry& entry) {
  const auto file = skill_file_in(path);
  if (!file) return;
  entry.real = canonical(path).value_or("");
  const SkillFrontmatter fm = read_skill_frontmatter(head_of(*file));
  // An empty frontmatter name leaves skill_name unset, which sends agent_skill_name to the
  // folder's name instead.
  if (!fm.name.empty()) entry.skill_name = fm.name;
  entry.description = fm.description;
}

// lstat looks at the entry itself and tells a link from a real folder; only for a link does stat
// then look at the target. A stat failure, a loop of links included, makes it dangling.
InstalledKind kind_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return InstalledKind::kOther;
  if (S_ISDIR(st.st_mode)) return InstalledKind::kFolder;
  if (!S_ISLNK(st.st_mode)) return InstalledKind::kOther;
  if (::stat(path.c_str(), &st) != 0) return InstalledKind::kDangling;
  return S_ISDIR(st.st_mode) && holds_skill_file(path) ? InstalledKind::kSkill
                                                       : InstalledKind::kNoSkill;
}

}  // namespace

bool holds_skill_file(const std::string& folder) {
  // A NUL would end the path early in c_str(), and a different folder would be examined.
  return !has_nul(folder) && skill_file_in(folder).has_value();
}

std::optional<std::string> agent_skill_name(const InstalledEntry& entry) {
  if (entry.real.empty()) return std::nullopt;
  if (entry.kind != InstalledKind::kSkill && entry.kind != InstalledKind::kFolder)
    return std::nullopt;
  if (entry.skill_name) return entry.skill_name;
  // The resolved folder gives the name, not the link: a link "forms" to /srv/pdf without a
  // frontmatter name is known as "pdf".
  const auto own = last_path_component(entry.real);
  return own ? std::optional<std::string>(std::string(*own)) : std::nullopt;
}

std::vector<InstalledEntry> list_installed_skills(const std::string& folder) {
  std::vector<InstalledEntry> out;
  if (has_nul(folder)) return out;
  UniqueDir dir(::opendir(folder.c_str()));
  if (!dir) return out;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // readdir gives no fixed order; sorting by bytes makes the list repeatable and puts "Zeta"
  // before "alpha".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = join_path(folder, name);
    InstalledEntry entry;
    entry.name = name;
    entry.kind = kind_of(path);
    if (entry.kind == InstalledKind::kSkill || entry.kind == InstalledKind::kDangling ||
        entry.kind == InstalledKind::kNoSkill) {
      entry.target = read_link(path).value_or("");
    }
    // A copy counts as a skill when it holds a SKILL.md: agents read it all the same.
    if (entry.kind == InstalledKind::kSkill || entry.kind == InstalledKind::kFolder)
      read_skill(path, entry);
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

std::string installed_to_json(const std::string& folder, const std::vector<InstalledEntry>& entries,
                              const std::vector<FolderEntries>& everywhere) {
  // Every skill entry of every folder by the name agents know it by, so that each
  // entry finds its namesakes without a pass over all the others.
  std::map<std::string, std::vector<std::pair<const std::string*, const InstalledEntry*>>> by_name;
  // The map stores pointers into `everywhere`, which stays unchanged for the whole call.
  for (const FolderEntries& other : everywhere)
    for (const InstalledEntry& o : other.entries)
      if (auto name = agent_skill_name(o)) by_name[*name].emplace_back(&other.folder, &o);
  json::Value out = json::Value::array();
  for (const InstalledEntry& e : entries) {
    json::Value same_name = json::Value::array();
    const auto name = agent_skill_name(e);
    const auto namesakes = name ? by_name.find(*name) : by_name.end();
    if (namesakes != by_name.end()) {
      // Comparing real folders leaves out the entry itself and other links to the same folder. Two
      // links to /src/pdf are no namesakes, but a copy of it with the same name is one.
      for (const auto& [folder_path, o] : namesakes->second)
        if (o->real != e.real) same_name.push_back(escape_bytes(join_path(*folder_path, o->name)));
    }
    out.push_back({
        {"name", escape_bytes(e.name)},
        {"kind", installed_kind_name(e.kind)},
        {"target", escape_bytes(e.target)},
        {"path", escape_bytes(join_path(folder, e.name))},
        {"real", e.real.empty() ? json::Value(nullptr) : json::Value(escape_bytes(e.real))},
        {"skill_name",
         e.skill_name ? json::Value(utf8_lossy(*e.skill_name)) : json::Value(nullptr)},
        {"description", utf8_lossy(e.description)},
        {"same_name", std::move(same_name)},
    });
  }
  return json::text(out);
}

}  // namespace penrook
