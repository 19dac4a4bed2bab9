#include "core/app/translation_folder.h"

#include <string_view>

#include "core/base/read_link.h"

namespace penrook {
namespace {

// The folder of the running executable, empty when it cannot be read.
std::string executable_folder() {
  const auto path = read_link("/proc/self/exe");
  if (!path) return {};
  const std::string_view exe = *path;
  const size_t slash = exe.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(exe.substr(0, slash));
}

}  // namespace

std::string translation_folder() {
  if (executable_folder() == PENROOK_BUILD_FOLDER) return PENROOK_BUILD_FOLDER "/locale";
  return PENROOK_LOCALE_FOLDER;
}

}  // namespace penrook
