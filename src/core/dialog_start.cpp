/*
 * Picks the folder and name a file dialog opens with, taking the first folder that exists: the
 * proposed path, its parent, the document's folder, home, then "/".
 */
#include "core/dialog_start.h"

#include <filesystem>
#include <system_error>

namespace penrook {
namespace {

namespace fs = std::filesystem;

// Relative paths are refused, so the working directory never decides; a failed lookup counts as no
// folder.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return path.is_absolute() && fs::is_directory(path, ec);
}

}  // namespace

DialogStart dialog_start(const std::string& default_path, const std::string& document_path,
                         const std::string& home, bool save) {
  const fs::path proposed(default_path);
  const bool proposes_folder = !default_path.empty() && is_folder(proposed);

  DialogStart start;
  if (proposes_folder)
    start.folder = proposed.lexically_normal().string();
  else if (is_folder(proposed.parent_path()))
    start.folder = proposed.parent_path().lexically_normal().string();
  else if (const fs::path doc(document_path); is_folder(doc.parent_path()))
    start.folder = doc.parent_path().lexically_normal().string();
  else if (is_folder(home))
    start.folder = fs::path(home).lexically_normal().string();
  else
    start.folder = "/";

  // "/docs/new.md" yields "new.md", even when /docs does not exist and another folder was chosen.
  if (save && !proposes_folder) start.name = proposed.filename().string();
  return start;
}

}  // namespace penrook
