/*
 * Builds the version line by concatenation, copying each string_view constant into a string first.
 */
#include "core/app/version_text.h"

#include "core/base/app_info.h"

namespace penrook {

std::string version_text() {
  return std::string(kProductName) + " " + std::string(kVersion) + " (commit " + kGitCommit + ")";
}

}  // namespace penrook
