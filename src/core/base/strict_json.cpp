#include "core/base/strict_json.h"

#include "core/base/ascii.h"
#include "core/base/utf8.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace penrook::json {

namespace {

// The length of the well-formed UTF-8 sequence at `p`, or 0 when it is not well formed.
std::size_t utf8_sequence(const char* p, const char* end) {
  char32_t cp;
  const std::size_t n = decode_utf8(std::string_view(p, static_cast<std::size_t>(end - p)), cp);
  return cp == kInvalidCodePoint ? 0 : n;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// For a number already checked against the JSON grammar: true when its magnitude is
// too large for a double. Independent of the C locale.
bool overflows_double(const char* start, const char* end) {
  double value;
  auto [next, ec] = std::from_chars(start, end, value);
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range either way: above the largest double or below the smallest. The
  // decimal exponent of the leading significant digit tells which.
  const char* p = start;
  if (*p == '-') ++p;
  long long exponent = -1;  // of the first significant digit, counted from the point
  bool significant = false;
  long long integer_digits = 0;
  for (; p < end && is_digit(*p); ++p) {
    ++integer_digits;
    if (*p != '0') significant = true;
  }
  if (significant) {
    exponent = integer_digits - 1;
  } else if (p < end && *p == '.') {
    ++p;
    long long zeros = 0;
    for (; p < end && *p == '0'; ++p) ++zeros;
    if (p == end || !is_digit(*p)) return false;  // the value is zero
    exponent = -(zeros + 1);
  } else {
    return false;  // zero
  }
  while (p < end && *p != 'e' && *p != 'E') ++p;
  long long explicit_exponent = 0;
  if (p < end) {
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < end; ++p)
      if (explicit_exponent < 1000000000) explicit_exponent = explicit_exponent * 10 + (*p - '0');
    if (negative) explicit_exponent = -explicit_exponent;
  }
  return exponent + explicit_exponent >= 0;
}

}  // namespace

bool Reader::read_hex4(unsigned& out) {
  if (end_ - p_ < 4) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit_value(*p_++);
    if (d < 0) return false;
    out = out * 16 + static_cast<unsigned>(d);
  }
  return true;
}

bool Reader::read_string(std::string* out) {
  if (!consume('"')) return false;
  if (out) out->clear();
  for (;;) {
    const char* run = p_;
    while (p_ < end_) {
      auto c = static_cast<unsigned char>(*p_);
      if (c >= 0x80) {
        std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p_;
    }
    if (out) out->append(run, p_);
    if (p_ == end_) return false;
    char c = *p_++;
    if (c == '"') return true;
    if (c != '\\' || p_ == end_) return false;  // a raw control character, or a cut escape
    char e = *p_++;
    char simple = 0;
    switch (e) {
      case '"':
        simple = '"';
        break;
      case '\\':
        simple = '\\';
        break;
      case '/':
        simple = '/';
        break;
      case 'b':
        simple = '\b';
        break;
      case 'f':
        simple = '\f';
        break;
      case 'n':
        simple = '\n';
        break;
      case 'r':
        simple = '\r';
        break;
      case 't':
        simple = '\t';
        break;
      case 'u': {
        unsigned cp;
        if (!read_hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low;
          if (!consume('\\') || !consume('u') || !read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return false;  // a lone trailing surrogate
        }
        if (out) append_utf8(*out, cp);
        continue;
      }
      default:
        return false;
    }
    if (out) *out += simple;
  }
}

bool Reader::read_number() {
  const char* start = p_;
  bool plain_integer = true;
  consume('-');
  if (consume('0')) {
    // a lone zero: a digit after it is left to the caller, which will refuse it
  } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  } else {
    return false;
  }
  if (consume('.')) {
    plain_integer = false;
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    plain_integer = false;
    ++p_;
    if (!consume('+')) consume('-');
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  // Like the JSON library of the rest of the program, a number whose value does not
  // fit a double (1e400, or an integer of hundreds of digits) is refused; tiny values
  // that round to zero are fine.
  if (plain_integer && p_ - start <= 300) return true;
  return !overflows_double(start, p_);
}

bool Reader::read_literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size()) return false;
  if (std::string_view(p_, word.size()) != word) return false;
  p_ += word.size();
  return true;
}

bool Reader::read_bool(bool& out) {
  if (peek() == 't' && read_literal("true")) {
    out = true;
    return true;
  }
  if (peek() == 'f' && read_literal("false")) {
    out = false;
    return true;
  }
  return false;
}

bool Reader::skip_value() {
  // The open containers, innermost last: '{' or '['.
  std::vector<char> open;
  for (;;) {
    // Here a value must follow.
    skip_ws();
    switch (peek()) {
      case '{':
        ++p_;
        skip_ws();
        if (consume('}')) break;
        open.push_back('{');
        if (!read_string(nullptr)) return false;
        skip_ws();
        if (!consume(':')) return false;
        continue;
      case '[':
        ++p_;
        skip_ws();
        if (consume(']')) break;
        open.push_back('[');
        continue;
      case '"':
        if (!read_string(nullptr)) return false;
        break;
      case 't':
        if (!read_literal("true")) return false;
        break;
      case 'f':
        if (!read_literal("false")) return false;
        break;
      case 'n':
        if (!read_literal("null")) return false;
        break;
      default:
        if (!read_number()) return false;
        break;
    }
    // A value has ended: close containers until one expects another value.
    for (;;) {
      if (open.empty()) return true;
      skip_ws();
      if (consume(',')) {
        if (open.back() == '{') {
          skip_ws();
          if (!read_string(nullptr)) return false;
          skip_ws();
          if (!consume(':')) return false;
        }
        break;
      }
      if (!consume(open.back() == '{' ? '}' : ']')) return false;
      open.pop_back();
    }
  }
}

bool Reader::read_string_list(std::vector<std::string>& out) {
  out.clear();
  if (!consume('[')) return false;
  skip_ws();
  if (consume(']')) return true;
  for (;;) {
    std::string item;
    if (!read_string(&item)) return false;
    out.push_back(std::move(item));
    skip_ws();
    if (consume(']')) return true;
    if (!consume(',')) return false;
    skip_ws();
  }
}

bool Reader::read_byte_list(std::vector<std::uint8_t>& out) {
  if (!consume('[')) return false;
  skip_ws();
  if (consume(']')) return true;
  // Every element takes at least two characters ("0,"), which bounds the count. The
  // reservation is only address space until it is written, so it costs no memory.
  out.reserve(out.size() + static_cast<std::size_t>(end_ - p_) / 2 + 1);
  const char* p = p_;
  const char* const end = end_;
  auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  for (;;) {
    // One element: "0", or one to three digits without a leading zero, at most 255;
    // no sign, fraction or exponent.
    unsigned value;
    if (std::endian::native == std::endian::little && end - p >= 8) {
      // Four characters at once: the count of leading digits, then the value, without
      // a branch on the number of digits (which random bytes would mispredict).
      std::uint32_t word;
      std::memcpy(&word, p, 4);
      const std::uint32_t t = word ^ 0x30303030u;  // a digit's byte becomes 0 to 9
      // A byte is a digit when it and it plus 6 are both below 16. A carry out of a
      // byte only leaves one that is already not a digit, so the first one is exact.
      const std::uint32_t not_digit = (t | (t + 0x06060606u)) & 0xF0F0F0F0u;
      const unsigned digits =
          not_digit ? static_cast<unsigned>(std::countr_zero(not_digit)) / 8 : 4;
      static constexpr std::uint16_t k0[5] = {0, 1, 10, 100, 0}, k1[5] = {0, 0, 1, 10, 0},
                                     k2[5] = {0, 0, 0, 1, 0};
      const unsigned d0 = t & 0xFF, d1 = (t >> 8) & 0xFF, d2 = (t >> 16) & 0xFF;
      value = d0 * k0[digits] + d1 * k1[digits] + d2 * k2[digits];
      const char next = p[digits];
      if (digits - 1u > 2u || (digits >= 2 && d0 == 0) || value > 255 || next == '.' ||
          next == 'e' || next == 'E')
        return false;
      p += digits;
    } else {
      if (p == end || !is_digit(*p)) return false;
      value = static_cast<unsigned>(*p++ - '0');
      if (value != 0 && p < end && is_digit(*p)) {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (p < end && is_digit(*p)) {
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
          if (value > 255) return false;
        }
      }
      if (p < end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return false;
    }
    out.push_back(static_cast<std::uint8_t>(value));
    // The separator, usually straight after the number.
    if (p < end && *p == ',') {
      ++p;
    } else {
      while (p < end && is_space(*p)) ++p;
      if (p == end) return false;
      if (*p == ']') {
        p_ = p + 1;
        return true;
      }
      if (*p != ',') return false;
      ++p;
    }
    while (p < end && is_space(*p)) ++p;
  }
}

}  // namespace penrook::json
