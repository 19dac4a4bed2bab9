#include "core/files/dialog_start.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace penrook {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return path.is_absolute() && fs::is_directory(path, ec);
}

// A document named on the command line keeps its path as written, so a relative one is
// relative to the folder the program was started in.
fs::path document_folder(const std::string& document_path) {
  if (document_path.empty()) return {};
  std::error_code ec;
  const fs::path absolute = fs::absolute(document_path, ec);
  return ec ? fs::path() : absolute.parent_path();
}

}  // namespace

DialogStart dialog_start(const std::string& default_path, const std::string& document_path,
                         const std::string& home, bool save) {
  const fs::path proposed(default_path);
  const bool proposes_folder = !default_path.empty() && is_folder(proposed);

  fs::path folder("/");
  if (proposes_folder)
    folder = proposed;
  else if (is_folder(proposed.parent_path()))
    folder = proposed.parent_path();
  else if (fs::path doc = document_folder(document_path); is_folder(doc))
    folder = std::move(doc);
  else if (is_folder(home))
    folder = home;

  DialogStart start{folder.lexically_normal().string(), {}};
  if (save && !proposes_folder) start.name = proposed.filename().string();
  return start;
}

}  // namespace penrook
