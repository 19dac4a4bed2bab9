#include "core/app/translation_folder.h"

#include <unistd.h>

#include <climits>
#include <string_view>

namespace penrook {
namespace {

// The folder of the running executable, empty when it cannot be read.
std::string executable_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string_view exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(exe.substr(0, slash));
}

}  // namespace

std::string translation_folder() {
  if (executable_folder() == PENROOK_BUILD_FOLDER) return PENROOK_BUILD_FOLDER "/locale";
  return PENROOK_LOCALE_FOLDER;
}

}  // namespace penrook
