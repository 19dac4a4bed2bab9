// Standard base64 (RFC 4648, "+/" alphabet, "=" padding): write_binary also takes its
// bytes as base64 text, since a JSON array of numbers costs about 3.6 characters per
// byte and a slow parse, base64 1.33 and a fast one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace penrook {

// Decodes `text` into `out` (replacing its content). False, with `out` unspecified,
// when the text is not canonical base64: a character outside the alphabet (white
// space included), a length that is not a multiple of four, padding anywhere but at
// the end, or padding bits that are not zero.
bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out);

// The canonical base64 text of `size` bytes.
std::string encode_base64(const std::uint8_t* data, std::size_t size);

}  // namespace penrook
