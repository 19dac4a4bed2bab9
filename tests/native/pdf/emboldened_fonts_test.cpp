// Emboldened Type 3 fonts shown again with the TrueType face they were drawn from:
// the runs keep their places, colours and text to copy; what cannot be read so stays.
#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/emboldened_fonts.h"
#include "core/pdf/font_subset.h"
#include "pdf/printed_fixture.h"

namespace penrook {
namespace {

using Handle = QPDFObjectHandle;

std::string stream(const std::string& data) {
  return "<</Length " + std::to_string(data.size()) + ">> stream\n" + data + "\nendstream";
}

constexpr const char* kType3Map =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n1 begincodespacerange\n"
    "<00> <FF>\nendcodespacerange\n2 beginbfchar\n<01> <7C97>\n<02> <4F53>\nendbfchar\n"
    "endcmap\nend\nend\n";

// A real face, one of the program's own fonts: glyph 0x24 is "A".
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string face_file() {
  std::ifstream in(kFace, std::ios::binary);
  EXPECT_TRUE(in) << kFace;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Printed {
  std::string content;
  std::string type3_name = "/AAAAAA+DejaVuSans";
  std::string glyphs = "/g24 /g25";
  double thickened = 1.0 / 24;  // of an em, the outline of "A" in the Type 3 font
};

// The glyph procedure of "A" in 2048 units an em, y down, `thickened` wider and higher.
std::string outline_of_a(double thickened) {
  const auto box = glyph_box(face_file(), 0x24);
  EXPECT_TRUE(box);
  const double d = thickened / 2 * 2048;
  char proc[160];
  std::snprintf(proc, sizeof proc, "1401 0 %.1f %.1f %.1f %.1f d1\n0 0 m 10 10 l f\n",
                box->left * 2048 - d, -box->top * 2048 - d, box->right * 2048 + d,
                -box->bottom * 2048 + d);
  return proc;
}

// A page of a regular CID font of the face (F1) and a Type 3 font of its outlines
// (F2): codes 1 and 2 are glyphs 0x24 and 0x25, 2048 units an em.
std::string printed(const Printed& p) {
  return make_pdf(
      {
          "<</Producer (Skia/PDF m139)>>",
          "<</Type /Catalog\n/Pages 3 0 R>>",
          "<</Type /Pages\n/Count 1\n/Kids [4 0 R]>>",
          "<</Type /Page\n/Parent 3 0 R\n/Contents 5 0 R\n"
          "/Resources <</Font <</F1 6 0 R /F2 9 0 R>>>>>>",
          stream(p.content),
          "<</Type /Font\n/Subtype /Type0\n/BaseFont /CAAAAA+DejaVuSans\n"
          "/Encoding /Identity-H\n/DescendantFonts [7 0 R]>>",
          "<</Type /Font\n/Subtype /CIDFontType2\n/BaseFont /CAAAAA+DejaVuSans\n"
          "/CIDToGIDMap /Identity\n/DW 1000\n/FontDescriptor 8 0 R>>",
          "<</Type /FontDescriptor\n/FontName /CAAAAA+DejaVuSans\n/FontFile2 12 0 R>>",
          "<</Type /Font\n/Subtype /Type3\n/FontMatrix [.00048828125 0 0 -.00048828125 0 0]\n"
          "/FirstChar 0\n/LastChar 2\n/Widths [2048 2048 1024]\n/Encoding <</Type /Encoding\n"
          "/Differences [0 /g0 " +
              p.glyphs +
              "]>>\n/CharProcs <</g24 13 0 R>>\n/FontDescriptor 10 0 R\n/ToUnicode 11 0 R>>",
          "<</Type /FontDescriptor\n/FontName " + p.type3_name + "\n/FontWeight 400>>",
          stream(kType3Map),
          stream(face_file()),
          stream(outline_of_a(p.thickened)),
      },
      2, 1);
}

struct Redrawn {
  std::string bytes;
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
  Handle fonts;
  std::string content;

  explicit Redrawn(const Printed& p) : bytes(printed(p)) {
    pdf->processMemoryFile("printed", bytes.data(), bytes.size());
    redraw_emboldened_fonts(*pdf);
    Handle page = pdf->getAllPages().at(0);
    fonts = page.getKey("/Resources").getKey("/Font");
    const auto data = page.getKey("/Contents").getStreamData();
    content.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
};

std::string squeezed(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? ' ' : c;
  return out;
}

TEST(EmboldenedFonts, RunsAreShownInTheirFaceFilledAndStrokedInTheFillsColour) {
  Redrawn r(
      {"BT\n/F1 16 Tf\n1 0 0 -1 0 0 Tm\n<0041> Tj\n1 0 0 rg\n/F2 24 Tf\n"
       "2 0 0 -2 10 20 Tm\n<0102> Tj\n[<01> -50 (\\002)] TJ\n/F1 16 Tf\n<0042> Tj\nET\n"});
  EXPECT_FALSE(r.fonts.hasKey("/F2")) << "the Type 3 font is no longer named";
  ASSERT_TRUE(r.fonts.hasKey("/PB1"));
  const std::string content = squeezed(r.content);
  // 24 pt at a text matrix doubling it: a stroke of 48/32 in user space.
  EXPECT_NE(content.find("/PB1 24 Tf 2 0 0 -2 10 20 Tm 2 Tr 1.5 w 1 0 0 RG <00240025> Tj "
                         "0 Tr 1 w 0 G 2 Tr 1.5 w 1 0 0 RG [ <0024> -50 <0025> ] TJ 0 Tr 1 w 0 G "
                         "/F1 16 Tf <0042> Tj"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("/F1 16 Tf 1 0 0 -1 0 0 Tm <0041> Tj"), std::string::npos) << content;

  Handle font = r.fonts.getKey("/PB1");
  EXPECT_TRUE(font.getKey("/Encoding").isNameAndEquals("/Identity-H"));
  Handle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
  EXPECT_EQ(descendant.getKey("/FontDescriptor").getObjGen(), QPDFObjGen(8, 0)) << "the same file";
  EXPECT_EQ(descendant.getKey("/W").unparse(), "[ 0 [ 1000 ] 36 [ 1000 ] 37 [ 500 ] ]");
  const auto map = font.getKey("/ToUnicode").getStreamData();
  const std::string text(reinterpret_cast<const char*>(map->getBuffer()), map->getSize());
  EXPECT_NE(text.find("<0024> <7C97>\n<0025> <4F53>"), std::string::npos) << text;
}

TEST(EmboldenedFonts, TheStrokeAsItWasComesBackAfterEachRunAndAcrossSavedStates) {
  Redrawn r({"0 0 1 RG 3 w q BT /F2 12 Tf 2 Tr 0 0 1 rg <01> Tj ET Q BT /F2 12 Tf <02> Tj ET"});
  const std::string content = squeezed(r.content);
  // The stroke already in the fill's colour is not set again; mode and width are.
  EXPECT_NE(content.find("2 Tr 0.375 w <0024> Tj 2 Tr 3 w"), std::string::npos) << content;
  EXPECT_NE(content.find("2 Tr 0.375 w 0 G <0025> Tj 0 Tr 3 w 0 0 1 RG"), std::string::npos)
      << content;
}

TEST(EmboldenedFonts, WhatCannotBeReadSoStaysAsPrinted) {
  const std::vector<std::pair<const char*, Printed>> cases = {
      {"a face the file does not embed",
       {"BT /F2 12 Tf <01> Tj ET", "/AAAAAA+NotoSansCJK", "/g24 /g25"}},
      {"glyphs not named by number", {"BT /F2 12 Tf <01> Tj ET", "/AAAAAA+DejaVuSans", "/A /B"}},
      {"a code the font has no glyph for", {"BT /F2 12 Tf <05> Tj ET"}},
      {"outlines as the face draws them",
       {"BT /F2 12 Tf <01> Tj ET", "/AAAAAA+DejaVuSans", "/g24 /g25", 0}},
      {"an inline image", {"BT /F2 12 Tf <01> Tj ET BI /W 1 /H 1 /CS /G /BPC 8 ID \x7f EI"}},
  };
  for (const auto& [name, p] : cases) {
    Redrawn r(p);
    EXPECT_TRUE(r.fonts.hasKey("/F2")) << name;
    EXPECT_FALSE(r.fonts.hasKey("/PB1")) << name;
    EXPECT_EQ(r.content, p.content) << name;
  }
}

}  // namespace
}  // namespace penrook
