// A content stream shown again with the runs of emboldened Type 3 fonts in their face's
// CID font: each one-byte code as its glyph's two-byte number, in fill-and-stroke mode
// with a stroke in the fill's colour, and the text render mode, line width and stroke
// colour after each run as they were before it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

namespace penrook {

// The stroke around the regular outline, as a share of the text size, that inks a glyph
// as the engine's emboldened outline does (within 1-2 % on renders of Chinese headings
// and bold text): FreeType thickens by 1/24 em, but a stroke's mitred corners add ink
// of their own.
inline constexpr double kBoldStroke = 1.0 / 32;

struct BoldFont {
  const std::array<int, 256>* glyphs;  // each code's glyph number, -1 for none
  std::string name;                    // the resource name of the face's CID font
};

// `content` with every show in the fonts of `bold` (by resource name) redrawn; nothing
// when a shown code has no glyph, or the content holds an inline image (whose data is
// not written back).
std::optional<std::string> redrawn_content(const std::string& content,
                                           const std::map<std::string, BoldFont>& bold);

}  // namespace penrook
