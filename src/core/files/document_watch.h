// What the editor's document knows of its file on disk, so that changes made by other
// programs (an agent, git, another editor, a sync folder) are seen and never silently
// overwritten: for every path PenRook read or wrote, the stamp of the content it last
// saw there; and the one path the editor's document is bound to, which the shell
// watches.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/files/file_stamp.h"

namespace penrook {

// The error text of a save refused because the file changed since PenRook saw it.
inline constexpr std::string_view kChangedOnDiskText =
    "the file has changed on disk since it was read";

class DocumentWatch {
 public:
  // PenRook read or wrote `stamp` at `path`.
  void saw(const std::string& path, const FileStamp& stamp);
  // The content PenRook last saw at `path`, if it ever saw any.
  std::optional<FileStamp> seen(const std::string& path) const;

  // The document is bound to `path` (nothing: to no file).
  void bind(std::optional<std::string> path) {
    bound_ = std::move(path);
    told_.reset();
  }
  const std::optional<std::string>& bound() const { return bound_; }

  // Looks at the bound file now. Nothing when it holds what PenRook last saw there
  // (its own saves included) or what was last told; otherwise the payload of the
  // `file-changed` event, {"path", "state": "changed" | "deleted", "stamp"}. Telling
  // is not seeing: a save still refuses to replace a change that was only told, until
  // the user accepts it. A file that cannot be read is not judged.
  std::optional<std::string> look();

 private:
  std::map<std::string, FileStamp, std::less<>> seen_;
  std::optional<std::string> bound_;
  std::optional<FileStamp> told_;  // the bound file's last change told
};

}  // namespace penrook
