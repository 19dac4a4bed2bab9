// The font files a PDF embeds: the engine's print embeds a whole font file again for
// every face it made of it, and each one whole, however few glyphs it draws.
#pragma once

#include <qpdf/QPDF.hh>

namespace penrook {

// Each font file embedded more than once kept once: every font that named a copy
// names the kept one (the copies, no longer named, are not written).
void keep_font_files_once(QPDF& pdf);

// Each TrueType font file of the CID fonts (as the engine embeds TrueType) cut down to
// the glyphs the pages show, its fonts given a map from their glyph numbers to the
// cut file's. The codes the content streams show stay as they are, and so do the
// fonts' widths and maps to text, which are keyed by them. A font file that cannot
// be cut, that a font of another kind names, or whose fonts no content shows, stays
// whole.
void subset_font_files(QPDF& pdf);

}  // namespace penrook
