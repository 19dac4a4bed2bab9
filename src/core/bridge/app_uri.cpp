#include "core/bridge/app_uri.h"

#include <string_view>

namespace penrook {

bool is_app_uri(const char* uri) {
  // The engine writes the scheme and host of a loaded URI in lower case, so the
  // comparison is exact.
  return uri != nullptr && std::string_view(uri).starts_with(kAppOrigin);
}

}  // namespace penrook
