/*
 * Finds skill files below the given folders, and makes or removes the links in ~/.claude/skills
 * that install them. scan_skills runs one Walker over the roots; it descends through open folder
 * handles while keeping the matching path as text, and turns each skill file into an entry named
 * by its front matter or else its folder. An entry counts as installed when the link of its name
 * leads to the folder being listed. Installing and uninstalling check the name before building a
 * path from it, and refuse to replace or remove anything but a symbolic link.
 */
#include "core/skill_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

#include "core/file_io.h"
#include "core/home_folder.h"
#include "core/io_error.h"
#include "core/lower_case.h"
#include "core/skill_frontmatter.h"
#include "core/strict_json.h"
#include "core/unique_fd.h"
#include "core/utf8.h"

namespace penrook {

namespace {

// Roots are at depth 0, so folders down to twelve levels below a root are listed. Each level keeps
// its handle open while its children are walked, so this also bounds the open descriptors and the
// recursion.
constexpr int kMaxDepth = 12;

// ---- Paths -----------------------------------------------------------------------------

std::string join(std::string_view folder, std::string_view name) {
  // Adds a slash only where one is needed: "/a" and "/a/" both give "/a/b", and an empty folder
  // gives the bare name.
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

bool is_pruned_folder(const char* name) {
  return std::strcmp(name, ".git") == 0 || std::strcmp(name, "node_modules") == 0;
}

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

// Reads a whole regular file, opened relative to its folder without following a
// link; anything that turns out not to be a regular file is refused before a read
// could block on it.
bool read_regular_file(int dir_fd, const char* name, std::string& out) {
  // O_NONBLOCK lets the open of a named pipe return without waiting for a writer, so that the type
  // check below can refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  const UniqueFd fd(
      ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st;
  // The type is asked of the open descriptor, not of the name, so the file checked is the file
  // read even if the name changes meanwhile.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), out).ok();
}

// ---- Scan ------------------------------------------------------------------------------

class Walker {
 public:
  // Holds a reference to `out`, which must outlive the walker. An empty `skills` means that
  // nothing counts as installed.
  Walker(std::vector<SkillInfo>& out, std::string skills) : out_(out), skills_(std::move(skills)) {}

  void walk_root(const std::string& root) {
    if (has_nul(root)) return;  // no such folder can exist
    // The root is opened by its path, so a root that is a link to a folder counts.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    path_ = root;
    walk(fd, 0);
  }

 private:
  // Lists the open folder `fd` (whose path is path_) at `depth`; takes over `fd`.
  void walk(int fd, int depth) {
    // On success the directory stream owns `fd` and closes it; on failure it is still ours, hence
    // the close below.
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      return;
    }
    // Each child's name is appended to path_ and cut off again after its walk. From "/s", the
    // child "a" makes "/s/a", and resizing to 2 drops the added slash as well.
    const std::size_t path_size = path_.size();
    while (const dirent* entry = ::readdir(dir.get())) {
      const char* name = entry->d_name;
      // Following "." or ".." would list the same folder again or climb out of the root. Other
      // names that start with a dot are still walked.
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      unsigned char type = entry->d_type;
      // Some file systems do not report the type while listing, so it is looked up. A symbolic
      // link stays DT_UNKNOWN and is passed over by both branches below.
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (depth + 1 > kMaxDepth || is_pruned_folder(name)) continue;
        // O_NOFOLLOW covers an entry that became a link after it was listed. Staying off links
        // also keeps the walk from going round in circles.
        const int child =
            ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        if (!path_.empty() && path_.back() != '/') path_ += '/';
        path_ += name;
        walk(child, depth + 1);
        path_.resize(path_size);
      } else if (type == DT_REG && is_skill_file_name(name)) {
        // Finding a skill does not end the walk of its folder, so skills nested deeper are listed
        // too.
        read_skill(::dirfd(dir.get()), name, depth);
      }
    }
  }

  void read_skill(int dir_fd, const char* file_name, int depth) {
    if (!read_regular_file(dir_fd, file_name, text_) || !is_valid_utf8(text_)) return;
    SkillFrontmatter fm = read_skill_frontmatter(text_);

    // A root keeps its text as passed, less one final "/"; "/" itself stays.
    std::string_view dir = path_;
    if (depth == 0 && dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);

    SkillInfo info;
    if (fm.name.empty()) {
      // Without a name in the front matter, a file in "/s/pdf" is called "pdf"; where the path has
      // no last component, the skill is left out.
      const auto own_name = last_path_component(dir);
      if (!own_name) return;
      info.name = utf8_lossy(*own_name);
    } else {
      info.name = std::move(fm.name);
    }
    info.description = std::move(fm.description);
    info.installed = is_installed(info.name);
    info.dir = utf8_lossy(dir);
    out_.push_back(std::move(info));
  }

  // The link for `name` is a symbolic link that leads to the folder being listed.
  bool is_installed(const std::string& name) const {
    if (skills_.empty()) return false;
    const std::string link = join(skills_, name);
    struct stat st;
    if (has_nul(link) || ::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    // Compares with path_, the folder's real bytes, and not with the entry's `dir`, whose lossy
    // conversion may no longer name the folder.
    return same_canonical_path(link, path_);
  }

  std::vector<SkillInfo>& out_;
  std::string skills_;
  std::string path_;  // the folder being listed, as bytes
  std::string text_;  // buffer for the SKILL.md being read
};

}  // namespace

// A shorter name ends in a NUL that matches no letter, so the loop stops before reading past it.
// After eight matches the ninth byte must be the end: "Skill.MD" passes, "skill.md~" does not.
bool is_skill_file_name(const char* name) {
  static constexpr char kSkill[] = "skill.md";
  for (int i = 0; i < 8; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kSkill[i]) return false;
  }
  return name[8] == '\0';
}

// Both paths must exist, as realpath resolves every link on the way; a dangling link therefore
// equals nothing, not even itself. realpath allocates its result with malloc, hence std::free.
bool same_canonical_path(const std::string& a, const std::string& b) {
  if (has_nul(a) || has_nul(b)) return false;
  std::unique_ptr<char, decltype(&std::free)> ra(::realpath(a.c_str(), nullptr), &std::free);
  if (!ra) return false;
  std::unique_ptr<char, decltype(&std::free)> rb(::realpath(b.c_str(), nullptr), &std::free);
  return rb && std::strcmp(ra.get(), rb.get()) == 0;
}

std::optional<std::string> read_link(const std::string& link) {
  if (has_nul(link)) return std::nullopt;
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    // readlink cuts a long target short without an error, so a full buffer proves nothing. A
    // target of 300 bytes first returns 256, then 300 in a buffer of 512, which is known to be
    // whole.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // possibly cut short: read again with more room
  }
}

std::string held_elsewhere_text(std::string_view name, std::string_view target) {
  std::string text = "'";
  text += name;
  text += "' in ~/.claude/skills already links to ";
  text += target;
  text += " \u2014 not replacing it.";
  return text;
}

// Keeps the link directly inside the skills folder: "a/b" would land in a subfolder, and ".." is
// refused anywhere, even in "a..b".
bool is_valid_skill_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

Result<std::string> skills_folder() {
  auto home = home_folder();
  if (!home) return Error{home.error()};
  if (!is_valid_utf8(*home)) return Error{"the home folder's name is not valid UTF-8"};
  return join(join(*home, ".claude"), "skills");
}

std::string skill_sort_key(std::string_view name) {
  return unicode_lower(name);
}

std::vector<SkillInfo> scan_skills(const std::vector<std::string>& roots) {
  std::vector<SkillInfo> found;
  // Without a skills folder no skill counts as installed.
  const auto skills = skills_folder();
  Walker walker(found, skills ? *skills : std::string());
  for (const std::string& root : roots) walker.walk_root(root);

  // The keys are computed once, and indices are sorted in place of the entries. "Zip", "api",
  // "API" have the keys "zip", "api", "api", so the order is 1, 2, 0; equal keys stay in the order
  // found.
  std::vector<std::string> keys;
  keys.reserve(found.size());
  for (const SkillInfo& s : found) keys.push_back(skill_sort_key(s.name));
  std::vector<std::size_t> order(found.size());
  std::iota(order.begin(), order.end(), 0);
  // Byte order of UTF-8 is code point order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  std::vector<SkillInfo> sorted;
  sorted.reserve(found.size());
  for (std::size_t i : order) sorted.push_back(std::move(found[i]));
  return sorted;
}

Status install_skill(const std::string& dir, const std::string& name, bool replace) {
  if (!is_valid_skill_name(name)) return Error{"Invalid skill name."};
  // A relative link would be resolved from the skills folder, not from where it was named.
  if (!dir.starts_with('/')) return Error{"The source folder must be an absolute path."};
  struct stat st;
  // stat follows links, so a source that is itself a link to a folder is accepted.
  if (has_nul(dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{"Source folder not found."};
  }
  const auto skills = skills_folder();
  if (!skills) return Error{skills.error()};
  if (Status made = create_folders(*skills); !made) return made;

  const std::string link = join(*skills, name);
  if (has_nul(link)) return Error{std::string(kNulInPathText)};
  // lstat looks at the link itself, so a dangling one is found as well; stat would report nothing
  // there, and symlink would then fail on the taken name.
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      return Error{"'" + name +
                   "' already exists in ~/.claude/skills and is not a symlink \u2014 not "
                   "overwriting."};
    }
    // Another skill may own this name: its link is re-pointed only on request.
    if (!replace && !same_canonical_path(link, dir)) {
      return Error{held_elsewhere_text(name, utf8_lossy(read_link(link).value_or("?")))};
    }
    // symlink does not overwrite an existing name, so the old link has to go first.
    if (::unlink(link.c_str()) != 0) return io_error(errno);
  }
  if (::symlink(dir.c_str(), link.c_str()) != 0) return io_error(errno);
  return {};
}

Status uninstall_skill(const std::string& name) {
  if (!is_valid_skill_name(name)) return Error{"Invalid skill name."};
  const auto skills = skills_folder();
  if (!skills) return Error{skills.error()};
  const std::string link = join(*skills, name);
  struct stat st;
  if (has_nul(link) || ::lstat(link.c_str(), &st) != 0) return {};  // nothing to remove
  if (!S_ISLNK(st.st_mode)) return Error{"Not a symlink \u2014 refusing to remove."};
  // Removes only the link; the skill's own folder stays where it is.
  if (::unlink(link.c_str()) != 0) return io_error(errno);
  return {};
}

std::string skills_to_json(const std::vector<SkillInfo>& skills,
                           const std::function<std::string(const SkillInfo&)>& problems) {
  std::string out = "[";
  for (const SkillInfo& s : skills) {
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, s.name);
    out += ",\"description\":";
    json::append_string(out, s.description);
    out += ",\"dir\":";
    json::append_string(out, s.dir);
    out += ",\"installed\":";
    out += s.installed ? "true" : "false";
    // The callback's text goes in unescaped, so it must be a JSON value already; with an empty
    // function the key is left out.
    if (problems) out += ",\"problems\":" + problems(s);
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace penrook
