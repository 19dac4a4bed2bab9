// Finishing the engine's printed PDF: the appended update names the title and the
// creator, gives back the text behind glyph forms (Kangxi radicals, Arabic contextual
// forms, ligatures), leaves every other map alone, and reads the page count.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/pdf/printed_pdf.h"
#include "core/pdf/text_forms.h"

namespace penrook {
namespace {

// compressBound gives the largest size the result can have, so the buffer cannot be too small.
// compress then sets size to the bytes really written, and the resize cuts off the rest.
std::string deflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           text.size());
  out.resize(size);
  return out;
}

// The output may hold up to 1 MiB (1 << 20 bytes). A longer text makes uncompress return an error,
// which the check reports.
std::string inflate(const std::string& data) {
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// Wraps the mapping lines in the frame of a ToUnicode map with one code range. The body has to end
// with a line break, because endcmap follows it directly.
std::string cmap(const std::string& codespace, const std::string& body) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n" +
         codespace + "\nendcodespacerange\n" + body + "endcmap\nend\nend\n";
}

// A PDF laid out the way the engine's print writes one: numbered objects, a classic
// cross-reference table, a trailer naming the catalogue and the information.
std::string make_pdf(const std::vector<std::string>& objects, int root, int info) {
  // The second line is a comment holding four bytes above 127, which the PDF format recommends so
  // that tools treat the file as binary.
  std::string pdf = "%PDF-1.4\n%\xd3\xeb\xe9\xe1\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, so it points at the first digit of its
    // number. Objects are numbered from 1, which puts number n at index n - 1.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The table also counts object 0, the head of the list of free objects, whose generation is
  // 65535. With 11 objects the line therefore reads "0 12".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    // An entry must be exactly 20 bytes, since readers find number n by position: 10 digits, a
    // space, 5 digits, a space, "n", a space and a line break. With the closing zero that fits
    // into 24.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  // Size is the highest object number plus one. The number after startxref is where the word xref
  // begins, and that is how a reader starts from the end of the file.
  pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "\n/Root " +
         std::to_string(root) + " 0 R\n/Info " + std::to_string(info) + " 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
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

// Each object of the update: its number and its text, found through the update's own
// cross-reference table.
std::map<int, std::string> updated_objects(const std::string& whole, std::size_t printed_size) {
  std::map<int, std::string> objects;
  // The last startxref belongs to the update; the printed file's own one comes earlier.
  const std::size_t mark = whole.rfind("startxref");
  // "startxref" and its line break are 10 characters, and stoul stops at the end of the digits.
  const std::size_t xref = std::stoul(whole.substr(mark + 10));
  EXPECT_GE(xref, printed_size);
  EXPECT_EQ(whole.substr(xref, 5), "xref\n");
  std::size_t at = xref + 5;
  // The table is a row of sections, each with a line "first count" and then that many entries. An
  // update lists only the objects it changes, so the numbers may have gaps, and the trailer ends
  // the loop.
  while (whole.compare(at, 7, "trailer") != 0) {
    const std::size_t line_end = whole.find('\n', at);
    int first = 0, count = 0;
    EXPECT_EQ(std::sscanf(whole.substr(at, line_end - at).c_str(), "%d %d", &first, &count), 2);
    at = line_end + 1;
    for (int i = 0; i < count; ++i, at += 20) {
      // The offset counts from the start of the whole file, not of the update, which is why the
      // function needs both parts joined.
      const std::size_t offset = std::stoul(whole.substr(at, 10));
      EXPECT_EQ(whole.substr(at + 10, 10), " 00000 n \n");
      const std::string head = std::to_string(first + i) + " 0 obj\n";
      // Proves that the entry points exactly at the object it claims; an offset wrong by one byte
      // fails here.
      EXPECT_EQ(whole.substr(offset, head.size()), head);
      objects[first + i] =
          whole.substr(offset + head.size(), whole.find("endobj", offset) - offset - head.size());
    }
  }
  return objects;
}

TEST(PrintedPdf, TheUpdateNamesTheDocumentAndGivesBackTheTextOfGlyphForms) {
  const std::string pdf = printed();
  auto update = printed_pdf_update(pdf, titled("release-notes (draft)"));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->pages, 3);
  // The update is only appended. Later objects with a known number replace the earlier ones for a
  // reader, so no printed byte has to move.
  const std::string whole = pdf + update->appendix;
  ASSERT_EQ(whole.compare(0, pdf.size(), pdf), 0) << "the printed bytes stay as they are";

  const auto objects = updated_objects(whole, pdf.size());
  // The corrected map of the first font, the new information; the Latin map is left alone.
  ASSERT_EQ(objects.size(), 2u);
  // The corrected map keeps its number 10, so the font that refers to it needs no change. The
  // information gets the next free number, 12.
  ASSERT_TRUE(objects.count(10));
  ASSERT_TRUE(objects.count(12));
  // Parentheses end a PDF string and are escaped inside the title. The producer and the date are
  // carried over from the printed information, while the old title is replaced.
  EXPECT_EQ(objects.at(12),
            "<</Title (release-notes \\(draft\\))\n/Creator (PenRook)\n/Producer (Skia/PDF m139)\n"
            "/CreationDate (D:20261215005859+00'00')>>\n");

  const std::string& map = objects.at(10);
  // Skips the 7 characters of "stream" and its line break to reach the compressed bytes, whose
  // number is then read from Length.
  const std::size_t data = map.find("stream\n") + 7;
  const std::size_t length = std::stoul(map.substr(map.find("/Length ") + 8));
  const std::string text = inflate(map.substr(data, length));
  // The range from 0020 is written out: FEDF and FEE0 are two shapes of lam and both give 0644,
  // and FEE1 is meem, 0645. The fi ligature becomes two letters in one entry, 0066 and 0069.
  for (const char* line :
       {"<0003> <0020>", "<0010> <6587>", "<0011> <6587>", "<0020> <0644>", "<0021> <0644>",
        "<0022> <0645>", "<0030> <00660069>", "<0031> <0041>"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  EXPECT_NE(text.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange"),
            std::string::npos);
  // All mappings are written as single entries: 3 from the list, 3 from the first range and 2 from
  // the second.
  EXPECT_NE(text.find("8 beginbfchar\n"), std::string::npos);

  // The new trailer counts object 12, names the new information and links back through Prev to the
  // printed table, where the unchanged objects are still found.
  const std::string trailer = whole.substr(whole.rfind("trailer"));
  EXPECT_NE(trailer.find("/Size 13\n/Root 2 0 R\n/Info 12 0 R\n/Prev "), std::string::npos)
      << trailer;

  // The finished file reads as one PDF again: its newest maps need no correction.
  auto again = printed_pdf_update(whole, titled("x"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->pages, 3);
  // Only the information is written again. This also shows that the second run reads the corrected
  // map from the update instead of the first one.
  EXPECT_EQ(updated_objects(whole + again->appendix, whole.size()).size(), 1u);
}

// A title that ASCII cannot hold is written as hexadecimal UTF-16, high byte first, after the mark
// FEFF. The last character lies beyond U+FFFF and takes two units, D83D and DE00.
TEST(PrintedPdf, ATitleBeyondAsciiIsWrittenAsUtf16) {
  auto update = printed_pdf_update(printed(), titled("写作 — Ünïcode 😀"));
  ASSERT_TRUE(update) << update.error();
  EXPECT_NE(update->appendix.find("/Title <FEFF51994F5C00202014002000DC006E00EF0063006F00640065"
                                  "0020D83DDE00>"),
            std::string::npos)
      << update->appendix;
}

TEST(PrintedPdf, AFileOfAnotherFormIsRefused) {
  const std::string pdf = printed();
  // The line break and "0 " after the word keep this from matching the xref inside startxref,
  // which is followed by an offset.
  const std::size_t xref = pdf.rfind("xref\n0 ");
  // The table's first two lines take 10 bytes, so the cut at xref + 20 falls in the middle of the
  // first entry. The last case points Root at a font, which has no page tree; the replacement has
  // the same length, so every offset stays right.
  const std::string cases[] = {
      "",
      "not a pdf",
      pdf.substr(0, pdf.rfind("startxref")),                                     // no table named
      pdf.substr(0, xref) + "12 0 obj\n<</Type /XRef>>" + pdf.substr(xref + 4),  // a stream
      pdf.substr(0, xref + 20) + pdf.substr(pdf.rfind("trailer")),               // entries cut
      std::regex_replace(pdf, std::regex("/Root 2 0 R"), "/Root 9 0 R"),         // no page tree
  };
  for (const std::string& bad : cases) {
    auto update = printed_pdf_update(bad, titled("t"));
    ASSERT_FALSE(update) << bad.substr(0, 40);
    // rfind with position 0 tests only the start of the text, so every refusal must open with this
    // phrase, whatever detail follows.
    EXPECT_EQ(update.error().rfind("the printed PDF cannot be finished: ", 0), 0u)
        << update.error();
  }
}

TEST(PrintedPdf, LinksBecomeAnnotationsOnTheirPages) {
  const std::string pdf = printed();
  PdfInformation info = titled("linked");
  // The margins are in points, while the links are in CSS px at 0.75 points each and are measured
  // from the top left of the page's content.
  info.left_margin = 34;
  info.top_margin = 34;
  // The page tree gives the pages in the order 6, 7, 5; page 5 has a media box of 842
  // points, page 6 none and gets A4's height.
  info.links = {{0, 0, 0, 100, 20, "https://example.org/a(1)"},
                {2, 40, 100, 8, 4, "mailto:x@y.z"},
                {0, 10, 40, 4, 4, "https://example.org/b"},
                {5, 0, 0, 1, 1, "https://nowhere.example/"}};
  const std::string with_box = printed("/MediaBox [0 0 595 842]\n");
  auto update = printed_pdf_update(with_box, info);
  ASSERT_TRUE(update) << update.error();
  // The link to page index 5 lies beyond the three pages and is dropped without an error. The page
  // with index 1, object 7, has no link and is not rewritten.
  const auto objects = updated_objects(with_box + update->appendix, with_box.size());
  // Information 12, annotations 13 to 15, pages 6 and 5; the map 10 as before.
  ASSERT_EQ(objects.size(), 7u);
  // Annotations are numbered page by page, not in the order of the links: the first and third link
  // are both on page index 0 and become 13 and 14, and the mail link becomes 15.
  EXPECT_NE(objects.at(6).find("/Annots [13 0 R 14 0 R]>>"), std::string::npos) << objects.at(6);
  EXPECT_NE(objects.at(5).find("/MediaBox [0 0 595 842]\n/Resources"), std::string::npos);
  EXPECT_NE(objects.at(5).find("/Annots [15 0 R]"), std::string::npos) << objects.at(5);
  // PDF counts upwards from the bottom edge, so y is turned round. The top is 841.89 - 34 =
  // 807.89, the bottom 15 points lower for 20 px, and the right edge 34 + 75 = 109.
  EXPECT_EQ(objects.at(13),
            "<</Type /Annot\n/Subtype /Link\n/Rect [34.00 792.89 109.00 807.89]\n/Border [0 0 0]\n"
            "/A <</S /URI\n/URI (https://example.org/a\\(1\\))>>>>\n");
  // Here the page's own height of 842 counts: left 34 + 40 * 0.75 = 64, top 842 - 34 - 75 = 733,
  // and the box is 6 by 3 points.
  EXPECT_NE(objects.at(15).find("/Rect [64.00 730.00 70.00 733.00]"), std::string::npos)
      << objects.at(15);
  EXPECT_NE(objects.at(15).find("/URI (mailto:x@y.z)"), std::string::npos);
  EXPECT_NE(update->appendix.find("/Size 16\n"), std::string::npos);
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
  // The same length of plain data as the first font but other content, so equal size alone must
  // not make two files count as one.
  const std::string other = stream(deflate(std::string(4000, 'G')));
  // Descriptors are 5, 7 and 9, and their font files 6, 8 and 10. Object 8 repeats object 6 byte
  // for byte and is the one to go.
  const std::string pdf = make_pdf(
      {
          "<</Producer (Skia/PDF m139)>>",
          "<</Type /Catalog\n/Pages 3 0 R>>",
          "<</Type /Pages\n/Count 1\n/Kids [4 0 R]>>",
          "<</Type /Page\n/Parent 3 0 R>>",
          "<</Type /FontDescriptor\n/FontFile2 6 0 R>>",
          font,
          "<</Type /FontDescriptor\n/FontFile2 8 0 R>>",
          font,
          "<</Type /FontDescriptor\n/FontFile2 10 0 R>>",
          other,
      },
      2, 1);
  const std::string compact = without_duplicate_fonts(pdf);
  EXPECT_LT(compact.size() + font.size() / 2, pdf.size());
  // The line break in front keeps the search from matching the end of a longer number such as 18.
  EXPECT_EQ(compact.find("\n8 0 obj"), std::string::npos) << "the copy is gone";
  EXPECT_NE(compact.find("7 0 obj\n<</Type /FontDescriptor\n/FontFile2 6 0 R>>"), std::string::npos)
      << "its font names the kept file";
  EXPECT_NE(compact.find("/FontFile2 10 0 R"), std::string::npos) << "another font keeps its own";
  // A whole PDF again: its table finds every object where it is.
  auto update = printed_pdf_update(compact, titled("t"));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->pages, 1);
  const std::size_t table = std::stoul(compact.substr(compact.rfind("startxref") + 10));
  for (int n = 1; n <= 10; ++n) {
    // Skips the table's two heading lines and then n entries of 20 bytes; entry 0 is the free
    // head, so entry n belongs to object n.
    const std::string entry =
        compact.substr(table + std::string("xref\n0 11\n").size() + 20 * n, 20);
    // The dropped object leaves a free entry instead of closing the gap. The other objects keep
    // their numbers, so references to them stay valid, and only their offsets move.
    if (n == 8) {
      EXPECT_EQ(entry, "0000000000 65535 f \n");
      continue;
    }
    const std::string head = std::to_string(n) + " 0 obj";
    EXPECT_EQ(compact.substr(std::stoul(entry.substr(0, 10)), head.size()), head) << n;
  }
  // Nothing to drop, or a file of another form: as it was.
  EXPECT_EQ(without_duplicate_fonts(printed()), printed());
  EXPECT_EQ(without_duplicate_fonts("not a pdf"), "not a pdf");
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
