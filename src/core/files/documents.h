// The document file operations behind read_file, write_file and write_binary, and
// the whole-file write that the settings save shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

// Reads the whole file at `path` (symbolic links followed) byte for byte. Only regular
// files are read: a pipe, device or socket fails at once with its fixed text, without
// waiting. Fails with the I/O error text, "stream did not contain valid UTF-8" when the content is
// not UTF-8, or "file name contained an unexpected NUL byte".
Result<std::string> read_text_file(const std::string& path);

// Reads the whole file at `path` without any check of its content.
Result<std::string> read_whole_file(const std::string& path);

// Replaces the whole content of the file at `path` (or creates it, mode 0666 less the
// umask) with `size` bytes, so that a failure leaves the old content as it was: see
// replace_file. Folders on the way are never created.
Status write_whole_file(const std::string& path, const void* data, std::size_t size);

// The write loop of replace_file on an open descriptor, with the system's write
// replaceable so that tests can play interrupted, partial and zero-byte writes.
using WriteFunction = long (*)(int fd, const void* data, std::size_t size);
Status write_all(int fd, const void* data, std::size_t size, WriteFunction write_function);

inline Status write_whole_file(const std::string& path, std::string_view bytes) {
  return write_whole_file(path, bytes.data(), bytes.size());
}
inline Status write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return write_whole_file(path, bytes.data(), bytes.size());
}

}  // namespace penrook
