// Finishing the engine's printed PDF: the finished file names the title and the
// creator, gives back the text behind glyph forms (Kangxi radicals, Arabic contextual
// forms, ligatures), leaves every other map alone, makes the links live, keeps each
// font file once and reads the page count. The finished file is read back with qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "core/pdf/printed_pdf.h"
#include "core/pdf/text_forms.h"
#include "pdf/printed_fixture.h"

namespace penrook {
namespace {

// Wraps the mapping lines in the frame of a ToUnicode map with one code range. The body has to end
// with a line break, because endcmap follows it directly.
std::string cmap(const std::string& codespace, const std::string& body) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n" +
         codespace + "\nendcodespacerange\n" + body + "endcmap\nend\nend\n";
}

// Length counts the data alone, without the line break before endstream.
std::string stream(const std::string& data) {
  return "<</Filter /FlateDecode\n/Length " + std::to_string(data.size()) + ">> stream\n" + data +
         "\nendstream";
}

// The printed file of three pages (in a nested page tree) and two fonts; `first_page`
// adds to the first page's dictionary.
std::string printed(const std::string& first_page = "") {
  // Two-byte codes with glyph forms in every notation: single entries, a range counting up from
  // FEDF (so 0021 is FEE0 and 0022 is FEE1) and a range with a list. 2F42 is a radical, FEDF to
  // FEE1 are Arabic forms and FB01 is the fi ligature; 6587 and 0041 are plain already.
  const std::string forms =
      cmap("<0000> <FFFF>",
           "3 beginbfchar\n<0003> <0020>\n<0010> <2F42>\n<0011> <6587>\nendbfchar\n"
           "2 beginbfrange\n<0020> <0022> <FEDF>\n<0030> <0031> [<FB01> <0041>]\n"
           "endbfrange\n");
  // One-byte codes 41 to 43 that map to the same letters. With no glyph form in it, this map must
  // not appear in an update.
  const std::string latin = cmap("<00> <FF>", "1 beginbfrange\n<41> <43> <0041>\nendbfrange\n");
  // Numbers follow the list: 1 information, 2 catalogue, 3 and 4 page tree, 5 to 7 pages, 8 and 9
  // fonts, 10 and 11 their maps. Read through the tree, the pages come as 6, 7, 5, so the text
  // passed in lands on object 5, the last page in reading order.
  return make_pdf(
      {
          "<</Title (old title)\n/Producer (Skia/PDF m139)\n/CreationDate "
          "(D:20261215005859+00'00')>>",
          "<</Type /Catalog\n/Pages 3 0 R>>",
          "<</Type /Pages\n/Count 3\n/Kids [4 0 R 5 0 R]>>",
          "<</Type /Pages\n/Count 2\n/Parent 3 0 R\n/Kids [6 0 R 7 0 R]>>",
          "<</Type /Page\n/Parent 3 0 R\n" + first_page +
              "/Resources <</Font <</F1 8 0 R /F2 9 0 R>>>>>>",
          "<</Type /Page\n/Parent 4 0 R>>",
          "<</Type /Page\n/Parent 4 0 R>>",
          "<</Type /Font\n/Subtype /Type0\n/ToUnicode 10 0 R>>",
          "<</Type /Font\n/Subtype /Type3\n/ToUnicode 11 0 R>>",
          stream(deflate(forms)),
          stream(deflate(latin)),
      },
      2, 1);
}

PdfInformation titled(std::string title) {
  PdfInformation info;
  info.title = std::move(title);
  info.creator = "PenRook";
  return info;
}

// The finished file, read back.
struct Finished {
  std::string bytes;
  int pages = 0;
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();

  explicit Finished(FinishedPdf f) : bytes(std::move(f.pdf)), pages(f.pages) {
    pdf->processMemoryFile("finished", bytes.data(), bytes.size());
  }
  QPDFObjectHandle page(int n) { return pdf->getAllPages().at(static_cast<std::size_t>(n)); }
  QPDFObjectHandle info() { return pdf->getTrailer().getKey("/Info"); }
  // The map of the font named `name` on the third page, the one with fonts.
  std::string map_of(const char* name) {
    auto map = page(2).getKey("/Resources").getKey("/Font").getKey(name).getKey("/ToUnicode");
    auto data = map.getStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
};

Finished finish(const std::string& pdf, const PdfInformation& info) {
  auto finished = finish_printed_pdf(pdf, info);
  EXPECT_TRUE(finished) << finished.error();
  return Finished(finished ? std::move(*finished) : FinishedPdf{});
}

TEST(PrintedPdf, TheFinishedFileNamesTheDocumentAndGivesBackTheTextOfGlyphForms) {
  Finished done = finish(printed(), titled("release-notes (draft)"));
  EXPECT_EQ(done.pages, 3);
  auto info = done.info();
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "release-notes (draft)");
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "PenRook");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Skia/PDF m139");
  EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), "D:20261215005859+00'00'");

  const std::string text = done.map_of("/F1");
  for (const char* line :
       {"<0003> <0020>", "<0010> <6587>", "<0011> <6587>", "<0020> <0644>", "<0021> <0644>",
        "<0022> <0645>", "<0030> <00660069>", "<0031> <0041>"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  EXPECT_NE(text.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange"),
            std::string::npos);
  EXPECT_NE(text.find("8 beginbfchar\n"), std::string::npos);
  // The Latin map names no form: it stays as printed.
  EXPECT_EQ(done.map_of("/F2"),
            cmap("<00> <FF>", "1 beginbfrange\n<41> <43> <0041>\nendbfrange\n"));

  // The finished file finishes again to the same maps.
  Finished again = finish(done.bytes, titled("x"));
  EXPECT_EQ(again.pages, 3);
  EXPECT_EQ(again.map_of("/F1"), text);
}

TEST(PrintedPdf, ATitleBeyondAsciiIsKeptWhole) {
  const std::string title = "写作 — Ünïcode 😀";
  Finished done = finish(printed(), titled(title));
  EXPECT_EQ(done.info().getKey("/Title").getUTF8Value(), title);
}

TEST(PrintedPdf, AFileThatIsNoPdfOrHasNoPagesIsRefused) {
  const std::string pdf = printed();
  const std::string cases[] = {
      "", "not a pdf", "%PDF-1.4\nnothing else",
      std::regex_replace(pdf, std::regex("/Root 2 0 R"), "/Root 9 0 R"),  // no page tree
  };
  for (const std::string& bad : cases) {
    auto finished = finish_printed_pdf(bad, titled("t"));
    ASSERT_FALSE(finished) << bad.substr(0, 40);
    EXPECT_EQ(finished.error().rfind("the printed PDF cannot be finished: ", 0), 0u)
        << finished.error();
  }
  // A cross-reference table whose offsets are wrong is read past: the objects are
  // where they are.
  Finished done = finish(std::regex_replace(pdf, std::regex(" 00000 n"), "1 00000 n"), titled("t"));
  EXPECT_EQ(done.pages, 3);
}

TEST(PrintedPdf, LinksBecomeAnnotationsOnTheirPages) {
  PdfInformation info = titled("linked");
  info.left_margin = 34;
  info.top_margin = 34;
  // The page tree gives the pages in the order 6, 7, 5; page 5 has a media box of 842
  // points, page 6 inherits A4's from the tree.
  info.links = {{0, 0, 0, 100, 20, "https://example.org/a(1)"},
                {2, 40, 100, 8, 4, "mailto:x@y.z"},
                {0, 10, 40, 4, 4, "https://example.org/b"},
                {5, 0, 0, 1, 1, "https://nowhere.example/"}};
  std::string pdf = printed("/MediaBox [0 0 595 842]\n");
  pdf = std::regex_replace(pdf, std::regex("/Count 3\n"),
                           "/Count 3\n/MediaBox [0 0 595.28 841.89]\n");
  Finished done = finish(pdf, info);
  auto rect = [](QPDFObjectHandle annot) {
    auto r = annot.getKey("/Rect").getArrayAsRectangle();
    char text[80];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", r.llx, r.lly, r.urx, r.ury);
    return std::string(text);
  };
  auto first = done.page(0).getKey("/Annots");
  ASSERT_EQ(first.getArrayNItems(), 2);
  EXPECT_EQ(rect(first.getArrayItem(0)), "34.00 792.89 109.00 807.89");
  EXPECT_EQ(first.getArrayItem(0).getKey("/Subtype").getName(), "/Link");
  EXPECT_EQ(first.getArrayItem(0).getKey("/A").getKey("/URI").getStringValue(),
            "https://example.org/a(1)");
  EXPECT_EQ(first.getArrayItem(0).getKey("/Border").unparse(), "[ 0 0 0 ]");
  EXPECT_FALSE(done.page(1).hasKey("/Annots"));
  auto third = done.page(2).getKey("/Annots");
  ASSERT_EQ(third.getArrayNItems(), 1);
  EXPECT_EQ(rect(third.getArrayItem(0)), "64.00 730.00 70.00 733.00");
  EXPECT_EQ(third.getArrayItem(0).getKey("/A").getKey("/URI").getStringValue(), "mailto:x@y.z");

  // A page that has annotations keeps them beside the links.
  info.links = {{0, 0, 0, 1, 1, "https://example.org/c"}};
  Finished again = finish(done.bytes, info);
  EXPECT_EQ(again.page(0).getKey("/Annots").getArrayNItems(), 3);
}

// Two kinds of bad input are kept apart. A well-formed link with another scheme or an empty box is
// skipped and the rest is kept, while a record of the wrong shape makes the whole list fail.
TEST(PrintedPdf, TheLinksOfThePageAreReadStrictly) {
  auto links =
      parse_pdf_links(R"j([{"page":1,"x":2,"y":3.5,"width":4,"height":5,"url":"https://a.example/"},
      {"page":0,"x":0,"y":0,"width":1,"height":1,"url":"javascript:alert(1)"},
      {"page":0,"x":0,"y":0,"width":1,"height":1,"url":"file:///etc/passwd"},
      {"page":0,"x":0,"y":0,"width":0,"height":1,"url":"https://empty.example/"}])j");
  ASSERT_TRUE(links) << links.error();
  ASSERT_EQ(links->size(), 1u);
  EXPECT_EQ((*links)[0].page, 1);
  EXPECT_EQ((*links)[0].y, 3.5);
  EXPECT_EQ((*links)[0].url, "https://a.example/");
  // Wrong shapes: no JSON, no list, a list of something else, a negative or fractional page, a
  // number given as text, and a missing url.
  for (const char* bad :
       {"", "{}", "[1]", R"j([{"page":-1,"x":0,"y":0,"width":1,"height":1,"url":"https://a/"}])j",
        R"j([{"page":0.5,"x":0,"y":0,"width":1,"height":1,"url":"https://a/"}])j",
        R"j([{"page":0,"x":"0","y":0,"width":1,"height":1,"url":"https://a/"}])j",
        R"j([{"page":0,"x":0,"y":0,"width":1,"height":1}])j"}) {
    EXPECT_FALSE(parse_pdf_links(bad)) << bad;
  }
}

TEST(PrintedPdf, AFontFileEmbeddedTwiceIsKeptOnce) {
  const std::string font = stream(deflate(std::string(4000, 'F')));
  const std::string other = stream(deflate(std::string(4000, 'G')));
  const std::string pdf = make_pdf(
      {
          "<</Producer (Skia/PDF m139)>>",
          "<</Type /Catalog\n/Pages 3 0 R>>",
          "<</Type /Pages\n/Count 1\n/Kids [4 0 R]>>",
          "<</Type /Page\n/Parent 3 0 R\n/Resources <</Font <</F1 11 0 R /F2 12 0 R /F3 13 0 "
          "R>>>>>>",
          "<</Type /FontDescriptor\n/FontFile2 6 0 R>>",
          font,
          "<</Type /FontDescriptor\n/FontFile2 8 0 R>>",
          font,
          "<</Type /FontDescriptor\n/FontFile2 10 0 R>>",
          other,
          "<</Type /Font\n/Subtype /TrueType\n/FontDescriptor 5 0 R>>",
          "<</Type /Font\n/Subtype /TrueType\n/FontDescriptor 7 0 R>>",
          "<</Type /Font\n/Subtype /TrueType\n/FontDescriptor 9 0 R>>",
      },
      2, 1);
  Finished done = finish(pdf, titled("t"));
  EXPECT_LT(done.bytes.size() + font.size() / 2, pdf.size());
  auto fonts = done.page(0).getKey("/Resources").getKey("/Font");
  auto file = [&](const char* name) {
    return fonts.getKey(name).getKey("/FontDescriptor").getKey("/FontFile2").getObjGen();
  };
  EXPECT_EQ(file("/F1"), file("/F2")) << "the copy's font names the kept file";
  EXPECT_NE(file("/F1"), file("/F3")) << "another font keeps its own";
  std::set<QPDFObjGen> files;
  for (auto object : done.pdf->getAllObjects()) {
    if (object.isStream() && object.getStreamData()->getSize() == 4000)
      files.insert(object.getObjGen());
  }
  EXPECT_EQ(files.size(), 2u) << "the copy is not written";
}

// An empty result means that the character is no glyph form and its mapping should stay as it is.
// One form may give several characters, as the lam-alef ligature does.
TEST(TextForms, AGlyphFormGivesTheTextWritten) {
  const std::pair<char16_t, std::u16string> cases[] = {
      {0x2F42, u"\u6587"},        // Kangxi radical "script": 文
      {0x2F00, u"\u4E00"},        // 一
      {0xFEDF, u"\u0644"},        // Arabic lam, initial form
      {0xFEFB, u"\u0644\u0627"},  // the lam-alef ligature
      {0xFB01, u"fi"},            // Latin ligature
      {0xFB2A, u"\u05E9\u05C1"},  // Hebrew shin with shin dot
      {0x6587, u""},              // the ideograph itself
      {u'A', u""},
      {0xFE70, u""},  // a spacing mark: a space and the mark, not text
  };
  for (const auto& [form, text] : cases) EXPECT_EQ(plain_text_form(form), text) << int(form);
}

}  // namespace
}  // namespace penrook
