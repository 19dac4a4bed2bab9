// Unicode lower case, as the skill catalogue sorts names by it.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

// The lower-case form of `text`: the simple case mappings of Unicode 14 for every
// script, plus U+0130 → "i" U+0307; no context-dependent final sigma. Bytes that are
// not valid UTF-8 become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace penrook
