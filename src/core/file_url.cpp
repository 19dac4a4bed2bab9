// Turning the "file" URLs of document-open requests into path texts.
#include <cstddef>
#include <optional>
#include <string_view>

#include "launch.h"

namespace penrook {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as written. Nothing
// when an escape stands for NUL, which no path can hold.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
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

// Length of the well-formed UTF-8 sequence at the start of `s`, or, when it is not
// well formed, minus the length of its maximal ill-formed prefix (at least 1).
int utf8_sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const unsigned char c = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return -i;
  }
  return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const int n = utf8_sequence(bytes);
    if (n > 0) {
      text.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    } else {
      text.append("\xEF\xBF\xBD");
      bytes.remove_prefix(-n);
    }
  }
  return text;
}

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
    rest = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  }
  if (!rest.starts_with('/')) return std::nullopt;

  std::optional<std::string> bytes = percent_decode(rest);
  if (!bytes) return std::nullopt;
  return utf8_lossy(*bytes);
}

}  // namespace penrook
