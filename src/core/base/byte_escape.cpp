#include "core/base/byte_escape.h"

#include "core/base/ascii.h"
#include "core/base/utf8.h"

namespace penrook {

namespace {

int hex_value(char c) {
  if (c >= 'a' && c <= 'f') return -1;  // lower-case hex is not the canonical form
  return hex_digit_value(c);
}

}  // namespace

std::string escape_bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const std::size_t len = decode_utf8(bytes.substr(i), cp);
    if (cp == kInvalidCodePoint) {
      for (std::size_t k = 0; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      }
    } else if (cp == '\\') {
      out += "\\\\";
    } else {
      out.append(bytes.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::optional<std::string> unescape_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && hex_value(text[i + 2]) >= 0 &&
               hex_value(text[i + 3]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  // Only the one form escape_bytes makes: "\x41" for "A", or an escaped byte that
  // joins its neighbours into a valid sequence, would be a second name for an entry.
  if (escape_bytes(out) != text) return std::nullopt;
  return out;
}

}  // namespace penrook
