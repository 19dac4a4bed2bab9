// A font's map from glyph codes back to text (a ToUnicode CMap) with each glyph form
// replaced by the text that was written: the engine's print names the first
// character a glyph draws, which for a Kangxi radical, an Arabic letter's contextual
// form or a ligature is not the character in the document (pdftotext and search then
// miss 文, العربية, "fi").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace penrook {

// The map `cmap` (the CMap program's text) written again with every glyph form
// replaced by its text, or nothing when it names no such form or cannot be read.
std::optional<std::string> corrected_unicode_map(std::string_view cmap);

}  // namespace penrook
