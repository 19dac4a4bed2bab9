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

// The largest document the editor opens, in bytes. Past it either tab of the editor
// page takes many seconds and more than a gigabyte (bench/large_file_bench.mjs: the
// Markdown tab opened 1 MB of text in 1.3 s with the web process at 451 MiB, 3 MB in
// 6.4 s at 1.1 GiB, 5 MB in 33 s at 1.8 GiB).
inline constexpr std::size_t kLargestDocument = 2'000'000;

// read_text_file for the editor: a file larger than `largest` is refused from its size,
// before any of it is read, with "“name” is too large to edit here (N MB)."
Result<std::string> read_document(const std::string& path, std::size_t largest = kLargestDocument);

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
