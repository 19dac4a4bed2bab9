// The text behind a character that only names a glyph form: a Kangxi radical for its
// ideograph, an Arabic letter's initial or final form for the letter, a ligature for
// its letters. Fonts often draw both with one glyph, and a PDF that maps that glyph
// back to text names the form instead of the text that was written.
#pragma once

#include <string_view>

namespace penrook {

// The plain text of the form `c` (one or more characters), or empty when `c` is no
// such form.
std::u16string_view plain_text_form(char16_t c);

}  // namespace penrook
