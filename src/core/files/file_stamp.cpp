#include "core/files/file_stamp.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/files/documents.h"
#include "core/files/io_error.h"

namespace penrook {

FileStamp stamp_of(std::string_view bytes) {
  // FNV-1a, 64 bits: fast, stable across runs, and only ever compared with stamps of
  // the same file, so collisions need no adversary-proof hash.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return FileStamp{true, bytes.size(), hash};
}

Result<FileStamp> read_file_stamp(const std::string& path) {
  auto content = read_whole_file(path);
  if (content) return stamp_of(*content);
  // The file (or a folder on its way) is gone: that is a state, not a failure.
  if (content.error() == io_error_text(ENOENT) || content.error() == io_error_text(ENOTDIR))
    return FileStamp{};
  return Error{content.error()};
}

std::string stamp_text(const FileStamp& stamp) {
  if (!stamp.exists) return "none";
  char text[48];
  std::snprintf(text, sizeof text, "%llx:%016llx", static_cast<unsigned long long>(stamp.size),
                static_cast<unsigned long long>(stamp.hash));
  return text;
}

bool parse_stamp(std::string_view text, FileStamp& out) {
  if (text == "none") {
    out = FileStamp{};
    return true;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || text.size() - colon != 17) return false;
  FileStamp stamp{true, 0, 0};
  const char* end = text.data() + colon;
  auto size = std::from_chars(text.data(), end, stamp.size, 16);
  if (size.ec != std::errc{} || size.ptr != end) return false;
  auto hash = std::from_chars(end + 1, text.data() + text.size(), stamp.hash, 16);
  if (hash.ec != std::errc{} || hash.ptr != text.data() + text.size()) return false;
  out = stamp;
  return true;
}

}  // namespace penrook
