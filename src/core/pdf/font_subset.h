// A TrueType font file cut down to the glyphs a document draws: the engine's print
// embeds each font file whole, 5 MB for a Chinese face that draws a few hundred glyphs.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace penrook {

struct FontSubset {
  std::string font;                     // the TrueType file of the glyphs kept
  std::map<unsigned, unsigned> glyphs;  // each glyph asked for: its number in `font`
};

// The first face of `font` (a TrueType file or collection) with only `glyphs` (and
// the glyphs they are drawn from), renumbered from 1; glyph 0, the missing-glyph
// box, stays 0. Nothing when `font` cannot be read or cut.
std::optional<FontSubset> subset_font(std::string_view font, const std::set<unsigned>& glyphs);

// A glyph's ink box in the first face of `font`, as a share of the em (x to the right,
// y up); nothing when the file cannot be read or the glyph draws nothing.
struct GlyphBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};
std::optional<GlyphBox> glyph_box(std::string_view font, unsigned glyph);

}  // namespace penrook
