// File names are bytes, JSON strings are UTF-8 text. A name that is not UTF-8 still
// has to reach the pages, be shown so the user can tell it from every other name, and
// come back to name exactly the same entry. The escaped form does all three: UTF-8
// characters stay as they are, a backslash becomes "\\", and each byte that belongs
// to no valid UTF-8 sequence becomes "\xNN" (upper-case hex). The form is valid
// UTF-8, and every byte string has exactly one escaped form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace penrook {

std::string escape_bytes(std::string_view bytes);

// The bytes that `text` is the escaped form of. Nothing when `text` is not exactly
// what escape_bytes gives for some bytes: a lone or unknown backslash escape, or a
// "\xNN" that stands for a byte of valid UTF-8 (so no two texts name one entry).
std::optional<std::string> unescape_bytes(std::string_view text);

}  // namespace penrook
