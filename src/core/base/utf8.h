// UTF-8 as the program meets it in file contents, paths and JSON: well-formed means
// no overlong forms, no surrogates and nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace penrook {

inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Decodes the code point at the start of `s` (not empty). Returns its length in
// bytes; for bytes that start no valid sequence, returns the length of the longest
// prefix that could have started one (at least 1) and sets `cp` to kInvalidCodePoint,
// so that each broken sequence counts as one unit (the "maximal subpart" rule).
std::size_t decode_utf8(std::string_view s, char32_t& cp);

bool is_valid_utf8(std::string_view s);

// `s` as text: each maximal ill-formed sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view s);

void append_utf8(std::string& out, char32_t cp);

}  // namespace penrook
