/*
 * Packs a skill folder into a zip archive, or lists what such an archive would hold. list_folder
 * checks the folder and fills a Walk with its entries, counting for files with several hard links
 * how many of those names lie inside. drop_outside_names has to wait for the finished walk, since
 * only then are the counts complete. The export then hands the remaining entries to libzip, which
 * reads the files' contents when the archive is closed.
 */
#include "core/skills/skill_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/base/unique_dir.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

// Whether the folder holds a SKILL.md (its name in any ASCII case) that is a file.
bool holds_skill_file(const std::string& folder) {
  UniqueDir listing(::opendir(folder.c_str()));
  if (!listing) return false;
  while (const dirent* e = ::readdir(listing.get())) {
    if (!is_skill_file_name(e->d_name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(listing.get()), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      return true;
  }
  return false;
}

// An empty string stands for a path that could not be resolved; callers test for it.
std::string canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// Both paths must be canonical, as only text is compared. The character after the root has to be a
// slash: "/skills/pdf2/a" starts with "/skills/pdf" but has '2' there, so it is outside. The root
// itself is not inside either.
bool is_inside(const std::string& path, const std::string& root) {
  return path.size() > root.size() && path.starts_with(root) &&
         (root.ends_with('/') || path[root.size()] == '/');
}

// A file with several names: how many of them the walk met inside the folder.
struct SharedFile {
  nlink_t links = 0;
  nlink_t inside = 0;
};
using FileId = std::pair<dev_t, ino_t>;

struct Walk {
  std::string root;  // canonical path of the skill folder
  dev_t skip_dev = 0;
  ino_t skip_ino = 0;
  bool skip_set = false;
  std::vector<ArchiveEntry> entries;
  std::vector<std::optional<FileId>> shared_of;  // per entry: its file when it has several names
  std::map<FileId, SharedFile> shared;

  void add_file(const std::string& name, const std::string& source, const struct stat& st,
                bool own_name) {
    // entries and shared_of grow together, so that index i means the same entry in both;
    // drop_outside_names depends on it.
    entries.push_back({name, source});
    shared_of.emplace_back();
    if (st.st_nlink < 2) return;
    const FileId id{st.st_dev, st.st_ino};
    shared_of.back() = id;
    SharedFile& file = shared[id];
    file.links = st.st_nlink;
    // Only a real directory entry counts. A symbolic link is not one of the file's st_nlink names,
    // and counting it could hide a name that lies outside.
    if (own_name) ++file.inside;
  }

  // Leaves out the files that have names outside the folder.
  std::vector<std::string> drop_outside_names() {
    std::vector<std::string> left_out;
    std::vector<ArchiveEntry> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& id = shared_of[i];
      // With 3 links and 2 of them met inside, 2 < 3 holds and each entry for that file is left
      // out. When both numbers are 3, they all stay.
      if (id && shared[*id].inside < shared[*id].links) {
        left_out.push_back(entries[i].name);
      } else {
        kept.push_back(std::move(entries[i]));
      }
    }
    // From here shared_of no longer matches entries by index, so this method can run only once per
    // walk.
    entries = std::move(kept);
    return left_out;
  }

  // Device and inode identify the file itself, so it is recognised under another name or through a
  // link too.
  bool skipped(const struct stat& st) const {
    return skip_set && st.st_dev == skip_dev && st.st_ino == skip_ino;
  }

  // Adds the folder at `path` (archive name `name`, ending in "/") and what it holds.
  void folder(const std::string& path, const std::string& name) {
    // An empty source marks a folder, which the export relies on. The entry is added before the
    // listing, so a folder precedes its contents and stays as an empty one when it cannot be
    // opened.
    entries.push_back({name, {}});
    shared_of.emplace_back();
    UniqueDir listing(::opendir(path.c_str()));
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing.get())) {
      const std::string_view n = e->d_name;
      if (n != "." && n != "..") names.emplace_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const std::string child = path + "/" + n;
      struct stat st;
      // lstat does not follow links, so the recursion enters real folders only and a link back to
      // a parent cannot make it endless. An entry that vanished since the listing is skipped.
      if (::lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (!is_left_out_of_archive(n, true)) folder(child, name + n + "/");
      } else if (S_ISREG(st.st_mode)) {
        if (!is_left_out_of_archive(n, false) && !skipped(st)) add_file(name + n, child, st, true);
      } else if (S_ISLNK(st.st_mode) && !is_left_out_of_archive(n, false)) {
        // Only a link to a regular file that stays inside the skill folder goes in.
        const std::string target = canonical(child);
        struct stat target_st;
        if (!target.empty() && is_inside(target, root) && ::stat(target.c_str(), &target_st) == 0 &&
            S_ISREG(target_st.st_mode) && !skipped(target_st)) {
          // The link is stored as an ordinary file, with its own name and the target's contents.
          // The target may appear a second time under its own name.
          add_file(name + n, target, target_st, false);
        }
      }
    }
  }
};

// Drops an unfinished archive without writing it, which covers each early return of the export.
struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

std::string zip_error_text(zip_t* z) {
  return std::string(_("Could not write the archive: ")) + zip_strerror(z);
}

}  // namespace

bool is_left_out_of_archive(std::string_view name, bool is_folder) {
  if (is_folder) return name == ".git" || name == "node_modules";
  // Git also uses a plain file named .git, in worktrees and submodules, so the name is tested for
  // files as well.
  if (name == ".git" || name == ".DS_Store" || name == "Thumbs.db") return true;
  if (name.ends_with('~')) return true;
  if (name.starts_with('.') && (name.ends_with(".swp") || name.ends_with(".swo"))) return true;
  // The length test keeps a file named just "#", whose single character would match both ends.
  if (name.size() > 1 && name.starts_with('#') && name.ends_with('#')) return true;
  return name.starts_with(".#");
}

namespace {

// The entries of `dir`, passing over the file `skip` when it is set.
Result<Walk> list_folder(const std::string& dir, const struct stat* skip) {
  if (has_nul(dir)) return Error{std::string(kNulInPathText)};
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return io_error(errno);
  if (!S_ISDIR(st.st_mode)) return io_error(ENOTDIR);
  // Trailing slashes are cut so that "skills/pdf/" still yields the name "pdf"; a lone "/" is left
  // as it is.
  std::string_view trimmed = dir;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  const auto own_name = last_path_component(trimmed);
  Walk walk;
  walk.root = canonical(dir);
  if (!own_name || walk.root.empty()) return Error{_("The skill folder has no name.")};
  if (!holds_skill_file(walk.root)) {
    return Error{"\u201c" + std::string(*own_name) +
                 _("\u201d is not a skill folder: it holds no SKILL.md. Nothing was exported.")};
  }
  if (skip) {
    walk.skip_dev = skip->st_dev;
    walk.skip_ino = skip->st_ino;
    walk.skip_set = true;
  }
  // The walk reads the resolved folder, but the archive's top folder keeps the name given: a link
  // "pdf" to /src/pdf-v2 is packed under "pdf/".
  walk.folder(walk.root, std::string(*own_name) + "/");
  return walk;
}

}  // namespace

Result<ArchiveListing> skill_archive_entries(const std::string& dir) {
  auto walk = list_folder(dir, nullptr);
  if (!walk) return Error{walk.error()};
  ArchiveListing out;
  out.left_out = walk->drop_outside_names();
  out.entries = std::move(walk->entries);
  return out;
}

std::string archive_summary_to_json(const ArchiveSummary& summary) {
  return json::text({{"files", summary.files}, {"left_out", summary.left_out}});
}

Result<ArchiveSummary> export_skill_zip(const std::string& dir, const std::string& zip_path) {
  if (has_nul(zip_path)) return Error{std::string(kNulInPathText)};
  // An earlier archive may lie inside the skill folder; its identity is passed on so that the new
  // archive does not take in the old one.
  struct stat old_archive;
  const bool has_old = ::stat(zip_path.c_str(), &old_archive) == 0;
  auto listed = list_folder(dir, has_old ? &old_archive : nullptr);
  if (!listed) return Error{listed.error()};
  Walk& walk = *listed;
  ArchiveSummary summary;
  summary.left_out = walk.drop_outside_names();

  int error_code = 0;
  // libzip writes the archive to a temporary file beside `zip_path` and renames it
  // into place on close, so a failure leaves any earlier file untouched.
  std::unique_ptr<zip_t, ZipDiscard> zip(
      zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code));
  // Without an archive handle the message has to come from the error code. The text is copied
  // before zip_error_fini, which releases what the error object holds.
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, error_code);
    std::string text = std::string(_("Could not write the archive: ")) + zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{text};
  }
  for (const ArchiveEntry& entry : walk.entries) {
    zip_int64_t index;
    if (entry.source.empty()) {
      index = zip_dir_add(zip.get(), entry.name.c_str(), ZIP_FL_ENC_GUESS);
    } else {
      zip_source_t* source = zip_source_file(zip.get(), entry.source.c_str(), 0, -1);
      if (!source) return Error{zip_error_text(zip.get())};
      index = zip_file_add(zip.get(), entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
      // libzip takes over the source only when the add succeeds, so after a failure it must be
      // freed here.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) return Error{zip_error_text(zip.get())};
    if (!entry.source.empty()) ++summary.files;
    struct stat entry_st;
    // Folder entries carry no path of their own, so they all get the skill folder's modification
    // time. If stat fails, the entry stays in without time and mode.
    const std::string& from = entry.source.empty() ? walk.root : entry.source;
    if (::stat(from.c_str(), &entry_st) == 0) {
      zip_file_set_mtime(zip.get(), static_cast<zip_uint64_t>(index), entry_st.st_mtime, 0);
      // Unix modes, so scripts stay executable when unpacked.
      const zip_uint32_t mode =
          (entry.source.empty() ? (S_IFDIR | 0755) : (S_IFREG | (entry_st.st_mode & 0777)));
      // The Unix mode belongs in the upper 16 bits: a regular file with 0755 is 0x81ED, stored as
      // 0x81ED0000.
      zip_file_set_external_attributes(zip.get(), static_cast<zip_uint64_t>(index), 0,
                                       ZIP_OPSYS_UNIX, mode << 16);
    }
  }
  // The archive is really written here, so an unreadable source file may only show up now. After a
  // failure the handle is still valid: its error can be read, and ZipDiscard frees it.
  if (zip_close(zip.get()) != 0) return Error{zip_error_text(zip.get())};
  zip.release();  // closed: nothing left to discard
  return summary;
}

}  // namespace penrook
