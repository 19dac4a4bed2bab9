// A font's map from glyph codes back to text (a ToUnicode CMap) with each glyph form
// replaced by the text that was written: the engine's print names the first
// character a glyph draws, which for a Kangxi radical, an Arabic letter's contextual
// form or a ligature is not the character in the document (pdftotext and search then
// miss 文, العربية, "fi").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace penrook {

struct UnicodeMapping {
  std::string code;  // the glyph's code, as bytes
  std::u16string text;
};

// A ToUnicode CMap's code space ranges and its mappings, ranges spelled out.
struct UnicodeMap {
  std::vector<std::pair<std::string, std::string>> spaces;
  std::vector<UnicodeMapping> mappings;
};

// The map the CMap program `cmap` holds; nothing when it cannot be read.
std::optional<UnicodeMap> read_unicode_map(std::string_view cmap);

// `map` as a CMap program.
std::string written_unicode_map(const UnicodeMap& map);

// The map `cmap` (the CMap program's text) written again with every glyph form
// replaced by its text, or nothing when it names no such form or cannot be read.
std::optional<std::string> corrected_unicode_map(std::string_view cmap);

}  // namespace penrook
