/*
 * Converts between bytes and code points, with a single decoder that holds the rules on which
 * sequences are well formed. The validity check and the lossy copy walk a text by decoding at the
 * current offset and moving on by the returned length, which is at least 1, so each pass ends. The
 * encoder does the reverse for one code point and checks nothing.
 */
#include "core/base/utf8.h"

#include <cstdint>
#include <cstring>

namespace penrook {

std::size_t decode_utf8(std::string_view s, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  cp = kInvalidCodePoint;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the range allowed for the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  // The mask keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. For E2 82
  // AC the value goes 0x2, 0x82, 0x20AC.
  char32_t value = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= n) return i;
    const unsigned char b = p[i];
    // The byte that breaks the sequence is not counted, so the next call can start at it: E2 82 41
    // gives length 2, then "A".
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return i;
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return len;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII eight bytes at a time: documents are mostly ASCII.
    while (i + 8 <= s.size()) {
      std::uint64_t chunk;
      std::memcpy(&chunk, s.data() + i, 8);
      // A set top bit marks a byte outside ASCII; the decoder below then takes one code point
      // before this loop is tried again.
      if (chunk & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= s.size()) break;
    char32_t cp;
    i += decode_utf8(s.substr(i), cp);
    if (cp == kInvalidCodePoint) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    const std::size_t len = decode_utf8(s.substr(i), cp);
    if (cp == kInvalidCodePoint)
      out += kReplacementCharacter;
    else
      out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// Pass no surrogate: it would be written as three bytes that decode_utf8 refuses.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace penrook
