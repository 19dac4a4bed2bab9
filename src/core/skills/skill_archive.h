// A skill folder packed as a ZIP archive for sharing: the folder itself at the
// archive's root, without version-control folders, installed packages or the litter
// that editors and file managers leave behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

// Folders and files that never go into an archive: ".git", "node_modules",
// ".DS_Store", "Thumbs.db", backups ending in "~", Vim swap files (".*.swp", ".*.swo")
// and Emacs auto-save and lock files ("#*#", ".#*").
bool is_left_out_of_archive(std::string_view name, bool is_folder);

// One entry of the archive: its name inside it ("skill/", "skill/SKILL.md") and, for a
// file, the path it is read from.
struct ArchiveEntry {
  std::string name;
  std::string source;  // empty for a folder
};

struct ArchiveListing {
  std::vector<ArchiveEntry> entries;
  // Archive names of files left out because they are hard links to a file with names
  // outside the folder: packing one would publish a file that was never the skill's.
  std::vector<std::string> left_out;
};

// The entries for `dir`, folders before what they hold, names sorted. A symbolic link
// goes in as the file it leads to only when that is a regular file inside `dir`;
// other links (out of the folder, to folders, dangling) are left out, as are hard links
// to files outside it. Fails when `dir` is not a skill folder (a folder holding a
// SKILL.md).
Result<ArchiveListing> skill_archive_entries(const std::string& dir);

// What an export packed: the number of files, and what it left out (as listed).
struct ArchiveSummary {
  std::size_t files = 0;
  std::vector<std::string> left_out;
};

// Writes the archive of the skill folder `dir` to `zip_path`. The file appears complete
// or not at all: it is written beside its final place and renamed over it. A previous
// archive at `zip_path` inside the folder is not packed into the new one.
Result<ArchiveSummary> export_skill_zip(const std::string& dir, const std::string& zip_path);

// Compact JSON: {"files": N, "left_out": [archive names]}.
std::string archive_summary_to_json(const ArchiveSummary& summary);

}  // namespace penrook
