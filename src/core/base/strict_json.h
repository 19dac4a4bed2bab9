// A strict, allocation-light JSON reader (RFC 8259) working in place on a text.
//
// The reader serves the settings file and the command arguments, which call for
// strictness (duplicate keys, trailing text, invalid UTF-8 and
// lone surrogates are errors) and for speed (a byte list of millions of values is
// decoded straight into bytes, with no tree of JSON values). Nesting is handled
// without recursion, so no input can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace penrook::json {

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Skips space, tab, line feed and carriage return.
  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at_end() const { return p_ == end_; }
  // The next character, or '\0' at the end.
  char peek() const { return p_ < end_ ? *p_ : '\0'; }
  // Consumes `c` when it is the next character.
  bool consume(char c) {
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  // Each reader below starts at the value's first character (no white space before
  // it) and, on success, leaves the position just after the value. On failure the
  // position is unspecified and the reader should be dropped.

  // A string, unescaped into `out` (replacing its content); nullptr only checks it.
  bool read_string(std::string* out);
  // Any JSON value, checked and discarded.
  bool skip_value();
  // The literal true or false.
  bool read_bool(bool& out);
  // An array of strings.
  bool read_string_list(std::vector<std::string>& out);
  // An array of integers from 0 to 255 in plain decimal form (no sign, fraction or
  // exponent), appended to `out`.
  bool read_byte_list(std::vector<std::uint8_t>& out);

 private:
  bool read_number();
  bool read_literal(std::string_view word);
  bool read_hex4(unsigned& out);

  const char* begin_;
  const char* p_;
  const char* end_;
};

}  // namespace penrook::json
