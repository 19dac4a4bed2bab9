#include "core/app/command_line.h"

#include <sys/stat.h>

#include <string_view>

#include "core/base/utf8.h"

namespace penrook {

namespace {

bool is_regular_file(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// "scheme:" as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or ".".
// A one-letter scheme is not taken, so a drive-letter text such as "C:notes.md" never
// counts as a URL.
bool looks_like_url(std::string_view arg) {
  const std::size_t colon = arg.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  const char first = arg[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  for (std::size_t i = 1; i < colon; ++i)
    if (!is_scheme_char(arg[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> scan_command_line(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    // A path the program could not hand to a page as text is not taken.
    if (!is_valid_utf8(arg)) continue;
    if (is_regular_file(arg)) return std::string(arg);
  }
  return std::nullopt;
}

std::vector<std::string> url_arguments(int argc, const char* const* argv) {
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && looks_like_url(argv[i])) urls.emplace_back(argv[i]);
  return urls;
}

}  // namespace penrook
