// Small helpers for files and paths that several rooms of the core share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace penrook {

// No file name can hold a NUL byte; the system would cut the name short at it.
bool has_nul(std::string_view path);

// Reads from `fd` to its end into `out` (replacing its content), repeating interrupted
// reads. `expected_size` is the size the file is known to have, or 0: with one spare
// byte the end shows without a second allocation. Fails with the I/O error text.
Status read_to_end(int fd, std::size_t expected_size, std::string& out);

// Creates `folder` and every missing folder above it (mode 0777 less the umask); an
// existing folder, or a link to one, is fine. Fails with the I/O error text.
Status create_folders(const std::string& folder);

// The last component of `path` that names something, passing over empty and "."
// components; nothing when that is ".." or when there is none (as in "/" or ".").
std::optional<std::string_view> last_path_component(std::string_view path);

}  // namespace penrook
