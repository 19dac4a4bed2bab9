// Text the engine drew in a face it emboldened itself (a Chinese face without a bold):
// its print writes those glyphs as Type 3 outlines, every glyph drawn anew, which text
// tools read apart from the text around them. The same face is embedded as a TrueType
// CID font for its regular text, so the emboldened runs can be shown with it instead,
// filled and stroked: the way PDF viewers draw a face made bold.
#pragma once

#include <qpdf/QPDF.hh>

namespace penrook {

// Each Type 3 font holding emboldened glyphs of a face the PDF embeds as an Identity-H
// TrueType CID font (its font descriptor names the face, its glyphs are named gN by
// glyph number) replaced, in the content streams that show it, by a CID font of that
// face's file: the same glyphs at the same advances, text to copy mapped as before,
// drawn in fill-and-stroke mode with a stroke as wide as the engine's emboldening.
// A font or content stream that cannot be read so stays as printed.
void redraw_emboldened_fonts(QPDF& pdf);

}  // namespace penrook
