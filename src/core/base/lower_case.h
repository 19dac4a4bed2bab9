// Unicode lower case, as the skill catalogue sorts names by it.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

// The lower-case form of `text`: ICU's root (language-neutral) lower case for every
// script, so U+0130 becomes "i" U+0307, but with no context-dependent final sigma:
// capital sigma is always σ. Bytes that are not valid UTF-8 become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace penrook
