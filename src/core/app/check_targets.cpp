/*
 * Expands the paths of a command line into the files to check, plus the messages about what was
 * unreadable or passed over. A path that names a folder is walked recursively through open
 * descriptors; other paths that exist are taken as they are. The walk appends to the caller's
 * result as it goes, so one failing folder does not stop the rest. It also keeps the identities of
 * the folders it is currently inside, which is how loops are recognised.
 */
#include "core/app/check_targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "core/base/path_join.h"
#include "core/base/translation.h"
#include "core/base/unique_dir.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

// The named folder is level 0, so a folder at level 12 is still listed and one at level 13 is not
// opened.
constexpr int kMaxDepth = 12;

// "a/b.md" gives "a", "/b.md" gives "/", and a bare "b.md" gives "." for the current folder.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Trailing slashes go first, so "skills/foo/" gives "foo" and "./" counts as "."; a lone "/" is
// kept. The result is empty if the current folder cannot be determined or the path has no last
// component.
std::optional<std::string> folder_name_of(const std::string& dir) {
  std::string_view trimmed = dir;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (trimmed == ".") {
    // The folder's own name stands for ".".
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) {
      if (const auto name = last_path_component(cwd)) return std::string(*name);
    }
    return std::nullopt;
  }
  if (const auto name = last_path_component(trimmed)) return std::string(*name);
  return std::nullopt;
}

using FolderId = std::pair<dev_t, ino_t>;

// One walk below one named folder. It writes into the CheckTargets it was given, which must
// outlive it.
class Walk {
 public:
  explicit Walk(CheckTargets& out) : out_(out) {}

  void root(const std::string& path) {
    // No O_NOFOLLOW here, unlike for the folders below: a link that the user names is followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      out_.unreadable.push_back(path + ": " + io_error_text(errno));
      return;
    }
    folder(fd, path, 0);
  }

 private:
  // Lists the open folder `fd` at `path`; takes over `fd`.
  void folder(int fd, const std::string& path, int depth) {
    struct stat st;
    // Asking the descriptor and not the path gives the identity of the folder that was really
    // opened, even if the path has since changed.
    if (::fstat(fd, &st) != 0) {
      out_.unreadable.push_back(path + ": " + io_error_text(errno));
      ::close(fd);
      return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    // A failed insert means that this folder is already open further up the chain. Device and
    // inode are compared, since the paths of a loop differ at each turn.
    if (!ancestors_.insert(id).second) {
      out_.notes.push_back(path +
                           _(": a folder loop (it leads back to a folder above); not entered"));
      ::close(fd);
      return;
    }
    // On success the stream owns the descriptor, which must then not be closed separately; on
    // failure it is still ours, so the branch below closes it.
    UniqueDir dir(::fdopendir(fd));
    if (!dir) {
      out_.unreadable.push_back(path + ": " + io_error_text(errno));
      ::close(fd);
      ancestors_.erase(id);
      return;
    }
    // Sorted, so that a run's order does not depend on the file system.
    std::set<std::pair<std::string, unsigned char>> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      entries.emplace(name, entry->d_type);
    }
    for (const auto& [name, d_type] : entries) {
      unsigned char type = d_type;
      // Some file systems do not report a type with the entry. The entry itself is then examined,
      // not a link's target; DT_FIFO merely stands for anything that is not a folder, regular file
      // or link.
      if (type == DT_UNKNOWN) {
        struct stat est;
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(est.st_mode)   ? DT_DIR
               : S_ISREG(est.st_mode) ? DT_REG
               : S_ISLNK(est.st_mode) ? DT_LNK
                                      : DT_FIFO;
      }
      const std::string child = join_path(path, name.c_str());
      if (type == DT_DIR) {
        if (depth + 1 > kMaxDepth || name == ".git" || name == "node_modules") continue;
        // Opening relative to the listed folder with O_NOFOLLOW makes this fail if the entry has
        // been swapped for a link since the listing.
        const int cfd = ::openat(::dirfd(dir.get()), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (cfd < 0) {
          out_.unreadable.push_back(child + ": " + io_error_text(errno));
          continue;
        }
        // The parent stays open during the recursion, so up to 13 folders can be open at once,
        // levels 0 to 12.
        folder(cfd, child, depth + 1);
      } else if (type == DT_LNK) {
        // Links are not followed; one that leads back up is said so.
        struct stat lst;
        // Flag 0 looks through the link to its target. Other links are dropped without a note,
        // including a link that is itself named like a skill file.
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &lst, 0) == 0 && S_ISDIR(lst.st_mode) &&
            ancestors_.contains({lst.st_dev, lst.st_ino})) {
          out_.notes.push_back(child +
                               _(": a folder loop (a link to a folder above); not followed"));
        }
      } else if (is_skill_file_name(name.c_str())) {
        if (type == DT_REG) {
          out_.files.push_back({child, folder_name_of(path), path});
        } else {
          out_.unreadable.push_back(child + ": " + std::string(kNotRegularFileText));
        }
      }
    }
    // Only the current chain may stay in the set; otherwise a folder reached again by a separate
    // branch would be reported as a loop.
    ancestors_.erase(id);
  }

  CheckTargets& out_;
  std::set<FolderId> ancestors_;
};

}  // namespace

CheckTargets collect_check_targets(const std::vector<std::string>& paths) {
  CheckTargets out;
  for (const std::string& path : paths) {
    struct stat st;
    // Must come before stat, because c_str() would end at the NUL and a different, shorter path
    // would be examined.
    if (has_nul(path)) {
      out.unreadable.push_back(path + ": " + std::string(kNulInPathText));
    } else if (::stat(path.c_str(), &st) != 0) {
      out.unreadable.push_back(path + ": " + io_error_text(errno));
    } else if (S_ISDIR(st.st_mode)) {
      // Each path gets a fresh walk and nothing is merged, so a folder named twice yields its
      // files twice.
      Walk(out).root(path);
    } else {
      // A file named on the command line is checked whatever its name; the folder rule
      // applies to a SKILL.md. Whether it can be read is found when it is read.
      const std::string dir = parent_of(path);
      const std::string base(last_path_component(path).value_or(path));
      std::optional<std::string> folder;
      if (is_skill_file_name(base.c_str())) folder = folder_name_of(dir);
      out.files.push_back({path, folder, dir});
    }
  }
  return out;
}

}  // namespace penrook
