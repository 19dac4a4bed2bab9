// What a file held when PenRook last read or wrote it, small enough to keep per path:
// its size and a hash of its bytes. Two stamps differ when the content differs (a
// touch or a rewrite with the same bytes is no change); a file that is not there has
// its own stamp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace penrook {

struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of content `bytes`.
FileStamp stamp_of(std::string_view bytes);

// The stamp of what the file at `path` (links followed) holds now; a missing file (or
// a missing folder on the way) gives the stamp of no file. Fails with the I/O error
// text when the file is there but cannot be read.
Result<FileStamp> read_file_stamp(const std::string& path);

// A stamp as text, for pages that hand it back unchanged: "none", or the size and the
// hash in hexadecimal ("1f4:9ae16a3b2f90404f"). Anything else parses as nothing.
std::string stamp_text(const FileStamp& stamp);
bool parse_stamp(std::string_view text, FileStamp& out);

}  // namespace penrook
