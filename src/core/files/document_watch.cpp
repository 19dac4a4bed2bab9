/*
 * Compares the bound file's present stamp with the one last seen and the one last told, so that
 * repeated calls of look do not repeat the same news.
 */
#include "core/files/document_watch.h"

#include "core/base/json_text.h"

namespace penrook {

void DocumentWatch::saw(const std::string& path, const FileStamp& stamp) {
  seen_[path] = stamp;
  // Forgetting the told change lets the same content be reported again if it comes back later.
  if (bound_ == path) told_.reset();
}

std::optional<FileStamp> DocumentWatch::seen(const std::string& path) const {
  auto it = seen_.find(path);
  if (it == seen_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DocumentWatch::look() {
  if (!bound_) return std::nullopt;
  auto now = read_file_stamp(*bound_);
  if (!now) return std::nullopt;
  auto before = seen(*bound_);
  if (before && *before == *now) return std::nullopt;
  // With A seen and B told, a further look at B stays silent.
  if (told_ && *told_ == *now) return std::nullopt;
  // A file never seen that is not there either is no news.
  if (!before && !now->exists) return std::nullopt;
  told_ = *now;
  return json::text({{"path", *bound_},
                     {"state", now->exists ? "changed" : "deleted"},
                     {"stamp", stamp_text(*now)}});
}

}  // namespace penrook
