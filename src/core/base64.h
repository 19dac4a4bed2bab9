// Standard base64 (RFC 4648, "+/" alphabet, "=" padding), decoding only: the pages
// send large byte lists as base64 text because a JSON array of numbers costs about
// 3.6 characters per byte and a slow parse, base64 1.33 and a fast one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace penrook {

// Decodes `text` into `out` (replacing its content). False, with `out` unspecified,
// when the text is not canonical base64: a character outside the alphabet (white
// space included), a length that is not a multiple of four, padding anywhere but at
// the end, or padding bits that are not zero.
bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace penrook
