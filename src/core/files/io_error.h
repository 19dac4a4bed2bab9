// The error texts of file operations, as the commands hand them to the pages:
// the C library's message for an error number, then " (os error N)", and four
// fixed texts for failures that have no error number of their own.
#pragma once

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace penrook {

inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";
inline constexpr std::string_view kNulInPathText = "file name contained an unexpected NUL byte";
inline constexpr std::string_view kWriteZeroText = "failed to write whole buffer";
inline constexpr std::string_view kNotRegularFileText =
    "not a regular file (a pipe, device or socket cannot be read or written as a document)";

// strerror(errnum) + " (os error " + errnum + ")", e.g.
// "No such file or directory (os error 2)". Thread-safe.
std::string io_error_text(int errnum);

// The same text wrapped as an Error.
inline Error io_error(int errnum) {
  return Error{io_error_text(errnum)};
}

}  // namespace penrook
