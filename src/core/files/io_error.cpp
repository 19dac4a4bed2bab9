#include "core/files/io_error.h"

#include <string.h>

#include "core/base/translation.h"

namespace penrook {

namespace {

// strerror_r comes in two flavours; overloads pick whichever the C library declares.
[[maybe_unused]] const char* message_of(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;  // XSI: fills the buffer, returns 0 on success
}
[[maybe_unused]] const char* message_of(const char* result, const char*) {
  return result;  // GNU: returns the message (maybe a static text, maybe the buffer)
}

}  // namespace

std::string io_error_text(int errnum) {
  char buffer[256] = {};
  const char* message = message_of(::strerror_r(errnum, buffer, sizeof buffer), buffer);
  std::string text = message && *message ? message : _("Unknown error ") + std::to_string(errnum);
  text += " (os error ";
  text += std::to_string(errnum);
  text += ')';
  return text;
}

}  // namespace penrook
