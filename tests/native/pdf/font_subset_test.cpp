// Font files cut down to the glyphs a PDF draws: a real TrueType face (DejaVu Sans,
// one of the program's own fonts) embedded whole as the engine's print embeds it, in
// CID fonts that show their glyph numbers, in a page and in a form the page draws.
// The finished file keeps the codes; each font's new map leads every code to the same
// outline in the cut file; a file whose fonts the pages never show, or whose codes
// cannot be read, stays whole.
#include <gtest/gtest.h>
#include <hb.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/pdf/font_subset.h"
#include "core/pdf/printed_pdf.h"
#include "pdf/printed_fixture.h"

namespace penrook {
namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string face_file() {
  std::ifstream in(kFace, std::ios::binary);
  EXPECT_TRUE(in) << kFace;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text_of(const std::shared_ptr<Buffer>& b) {
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// The glyph of `c` in `font`, and the outline's box: what a viewer draws.
struct Glyphs {
  explicit Glyphs(const std::string& font)
      : blob(hb_blob_create(font.data(), font.size(), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr)),
        face(hb_face_create(blob, 0)),
        font(hb_font_create(face)) {}
  ~Glyphs() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  unsigned of(char32_t c) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, c, &g);
    return g;
  }
  std::string box(unsigned glyph) const {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(font, glyph, &e);
    return std::to_string(e.x_bearing) + "," + std::to_string(e.y_bearing) + "," +
           std::to_string(e.width) + "," + std::to_string(e.height) + " advance " +
           std::to_string(hb_font_get_glyph_h_advance(font, glyph));
  }
  unsigned count() const { return hb_face_get_glyph_count(face); }
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
};

std::string codes(const Glyphs& g, std::u32string_view text) {
  std::string hex = "<";
  char digits[8];
  for (char32_t c : text) {
    std::snprintf(digits, sizeof digits, "%04X", g.of(c));
    hex += digits;
  }
  return hex + ">";
}

std::string stream(const std::string& dict, const std::string& data) {
  return "<<" + dict + " /Length " + std::to_string(data.size()) + ">> stream\n" + data +
         "\nendstream";
}

// A printed file: page 4 shows F1 directly and F2 through the form 12; F3 (same file)
// is never shown; F4 is another CID font of the same face whose codes are one byte.
std::string printed(const std::string& file, const std::string& page_text,
                    const std::string& form_text, const std::string& f4_encoding) {
  const std::string content = deflate("BT /F1 12 Tf " + page_text + " Tj ET q /X1 Do Q");
  const std::string form = "BT /F2 10 Tf [" + form_text + "] TJ ET";
  const std::vector<std::string> objects = {
      "<</Producer (Skia/PDF m139)>>",
      "<</Type /Catalog /Pages 3 0 R>>",
      "<</Type /Pages /Count 1 /Kids [4 0 R]>>",
      "<</Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Resources "
      "<</Font <</F1 6 0 R /F3 13 0 R /F4 14 0 R>> /XObject <</X1 12 0 R>>>>>>",
      stream("/Filter /FlateDecode", content),
      "<</Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [7 0 R]>>",
      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans /CIDToGIDMap /Identity "
      "/FontDescriptor 8 0 R>>",
      "<</Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /FontFile2 9 0 R>>",
      stream("/Filter /FlateDecode /Length1 " + std::to_string(file.size()), deflate(file)),
      "<</Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [11 0 R]>>",
      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans /FontDescriptor 8 0 R>>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources <</Font <</F2 10 0 "
             "R>>>>",
             form),
      "<</Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [11 0 R]>>",
      "<</Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding " + f4_encoding +
          " /DescendantFonts [15 0 R]>>",
      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans /FontDescriptor 16 0 R>>",
      "<</Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /FontFile2 17 0 R>>",
      stream("/Length1 " + std::to_string(file.size()), file),
  };
  return make_pdf(objects, 2, 1);
}

struct Read {
  std::string bytes;
  QPDF pdf;
  explicit Read(std::string b) : bytes(std::move(b)) {
    pdf.processMemoryFile("finished", bytes.data(), bytes.size());
  }
  QPDFObjectHandle font(const char* name) {
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    return page.getKey("/Resources").getKey("/Font").getKey(name);
  }
};

// The glyph number in the file behind `code` of the CID font `font`.
unsigned glyph_of(QPDFObjectHandle font, unsigned code) {
  auto map = font.getKey("/DescendantFonts").getArrayItem(0).getKey("/CIDToGIDMap");
  if (!map.isStream()) return code;
  const std::string data = text_of(map.getStreamData());
  return 2 * code + 1 < data.size() ? static_cast<unsigned char>(data[2 * code]) << 8 |
                                          static_cast<unsigned char>(data[2 * code + 1])
                                    : 0;
}

std::string file_of(QPDFObjectHandle font) {
  return text_of(font.getKey("/DescendantFonts")
                     .getArrayItem(0)
                     .getKey("/FontDescriptor")
                     .getKey("/FontFile2")
                     .getStreamData());
}

TEST(FontSubset, EachFontFileKeepsTheGlyphsThePagesAndTheirFormsShow) {
  const std::string whole = face_file();
  const Glyphs original(whole);
  // Å is drawn from A and the ring: the cut file keeps both.
  const std::u32string page = U"Hello, Åsa", form = U"Wörld";
  PdfInformation info;
  info.title = "t";
  auto finished = finish_printed_pdf(
      printed(whole, codes(original, page), codes(original, form) + " -250 <0003>", "/Identity-V"),
      info);
  ASSERT_TRUE(finished) << finished.error();
  Read read(finished->pdf);

  const std::string cut = file_of(read.font("/F1"));
  EXPECT_LT(cut.size(), whole.size() / 20);
  const Glyphs kept(cut);
  EXPECT_LT(kept.count(), 20u);
  // The content streams are as printed; every code leads to the glyph it drew.
  const auto check = [&](const char* name, std::u32string_view text) {
    for (char32_t c : text) {
      const unsigned code = original.of(c);
      EXPECT_NE(glyph_of(read.font(name), code), 0u) << static_cast<int>(c);
      EXPECT_EQ(kept.box(glyph_of(read.font(name), code)), original.box(code))
          << name << " " << static_cast<int>(c);
    }
  };
  check("/F1", page);
  // F2 reaches the file through the form; F3, never shown, shares F2's descendant.
  const auto f2 = read.font("/F3");
  for (char32_t c : form)
    EXPECT_EQ(kept.box(glyph_of(f2, original.of(c))), original.box(original.of(c)));
  auto file = read.font("/F1")
                  .getKey("/DescendantFonts")
                  .getArrayItem(0)
                  .getKey("/FontDescriptor")
                  .getKey("/FontFile2");
  EXPECT_EQ(file.getDict().getKey("/Length1").getIntValue(), static_cast<long long>(cut.size()));
  // A CID font of its own file, shown by no content, keeps the whole face.
  EXPECT_EQ(file_of(read.font("/F4")), whole);
}

TEST(FontSubset, AFontFileWhoseUseCannotBeReadStaysWhole) {
  const std::string whole = face_file();
  const Glyphs original(whole);
  PdfInformation info;
  info.title = "t";
  const struct {
    const char* name;
    std::string page_text;
    std::string file;
  } cases[] = {
      {"codes of one byte", "<48656C6C6F>", whole},
      {"a file that is no font", codes(original, U"Hi"), std::string(5000, 'x')},
  };
  for (const auto& c : cases) {
    auto finished = finish_printed_pdf(printed(c.file, c.page_text, "<0003>", "/Identity-H"), info);
    ASSERT_TRUE(finished) << c.name << ": " << finished.error();
    Read read(finished->pdf);
    EXPECT_EQ(file_of(read.font("/F1")), c.file) << c.name;
    EXPECT_FALSE(read.font("/F1")
                     .getKey("/DescendantFonts")
                     .getArrayItem(0)
                     .getKey("/CIDToGIDMap")
                     .isStream())
        << c.name;
  }
}

TEST(FontSubset, TheCutFaceNumbersItsGlyphsFromOne) {
  const std::string whole = face_file();
  const Glyphs original(whole);
  const unsigned a = original.of(U'a'), z = original.of(U'z');
  auto subset = subset_font(whole, {z, a, 99999});
  ASSERT_TRUE(subset);
  EXPECT_EQ(subset->glyphs.at(a), 1u);
  EXPECT_EQ(subset->glyphs.at(z), 2u);
  EXPECT_EQ(subset->glyphs.at(99999), 0u) << "a glyph the face lacks draws the missing box";
  const Glyphs kept(subset->font);
  EXPECT_EQ(kept.count(), 3u);
  EXPECT_EQ(kept.box(2), original.box(z));
  EXPECT_FALSE(subset_font("", {1}));
  EXPECT_FALSE(subset_font(std::string(100, '\0'), {1}));
}

}  // namespace
}  // namespace penrook
