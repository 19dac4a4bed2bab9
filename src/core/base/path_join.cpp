/*
 * Joins two path pieces as plain text.
 */
#include "core/base/path_join.h"

namespace penrook {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out += folder;
  // "/" and "etc" give "/etc"; a slash after an empty folder would make `name` absolute.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace penrook
