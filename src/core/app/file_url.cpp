#include "core/app/file_url.h"

#include <cstddef>
#include <string_view>

#include "core/base/ascii.h"
#include "core/base/utf8.h"

namespace penrook {

namespace {

// "%XX" becomes its byte; a "%" without two hex digits stays as written. Nothing
// when an escape stands for NUL, which no path can hold.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        bytes.push_back(byte);
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

}  // namespace

std::optional<std::string> file_url_to_path(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || !equals_ignoring_ascii_case(url.substr(0, colon), "file"))
    return std::nullopt;

  std::string_view rest = std::string_view(url).substr(colon + 1);
  // Query and fragment belong to the URL, not to the file.
  rest = rest.substr(0, rest.find_first_of("?#"));

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t path_start = rest.find('/');
    const std::string_view host = rest.substr(0, path_start);
    if (!host.empty() && !equals_ignoring_ascii_case(host, "localhost")) return std::nullopt;
    // Without a slash after the host, substr would throw on npos; the empty view is refused below
    // instead.
    rest = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  }
  // Refuses relative forms such as "file:a.md", while "file:/a.md" passes without a host.
  if (!rest.starts_with('/')) return std::nullopt;

  std::optional<std::string> bytes = percent_decode(rest);
  if (!bytes) return std::nullopt;
  // Repair has to follow decoding, since escapes can spell out multi-byte characters or broken
  // sequences.
  return utf8_lossy(*bytes);
}

}  // namespace penrook
