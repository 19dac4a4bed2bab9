// The target of a symbolic link, read whole however long it is.
#pragma once

#include <optional>
#include <string>

namespace penrook {

// Nothing when `link` is not a link or cannot be read (errno tells why), or when its
// name holds a NUL byte (EINVAL), which no path can.
std::optional<std::string> read_link(const std::string& link);

}  // namespace penrook
