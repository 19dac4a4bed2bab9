/*
 * Reads a link's target by calling readlink with a growing buffer until it surely fits.
 */
#include "core/base/read_link.h"

#include <unistd.h>

#include <cerrno>

namespace penrook {

std::optional<std::string> read_link(const std::string& link) {
  // c_str() would be read only up to the NUL, naming a different path.
  if (link.find('\0') != std::string::npos) {
    errno = EINVAL;
    return std::nullopt;
  }
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    // readlink cuts silently, so a full buffer is ambiguous: 256 bytes in 256 means another read
    // with 512.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // possibly cut short: read again with more room
  }
}

}  // namespace penrook
