// The error texts of file operations, as the commands hand them to the pages:
// the C library's message for an error number, then " (os error N)", and three
// fixed texts for failures that have no error number of their own.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace penrook {

inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";
inline constexpr std::string_view kNulInPathText = "file name contained an unexpected NUL byte";
inline constexpr std::string_view kWriteZeroText = "failed to write whole buffer";

// strerror(errnum) + " (os error " + errnum + ")", e.g.
// "No such file or directory (os error 2)". Thread-safe.
std::string io_error_text(int errnum);

// The same text wrapped as an Error.
inline Error io_error(int errnum) {
  return Error{io_error_text(errnum)};
}

}  // namespace penrook
