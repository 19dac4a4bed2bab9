// Unicode lower case for the catalogue's order: every code point as the program's own
// table had it before ICU (tests/fixtures/unicode/lower_case.txt), and sigma the same
// wherever it stands in a word.
#include "core/base/lower_case.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/utf8.h"
#include "hex_lines.h"

namespace penrook {
namespace {

std::string utf8_of(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

TEST(LowerCase, EveryCodePointLowersAsTheFormerTableDid) {
  std::map<char32_t, std::u32string> former;
  for (const auto& row : testing::read_hex_lines(PENROOK_UNICODE_FIXTURES "/lower_case.txt")) {
    ASSERT_GE(row.size(), 2u);
    former[row[0]] = std::u32string(row.begin() + 1, row.end());
  }
  ASSERT_GT(former.size(), 1400u);
  int differences = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto at = former.find(c);
    const std::string expected = utf8_of(at == former.end() ? std::u32string{c} : at->second);
    if (unicode_lower(utf8_of({c})) == expected) continue;
    if (++differences <= 20) ADD_FAILURE() << "U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(differences, 0);
}

TEST(LowerCase, TextsLowerWholeWithSigmaAlwaysSmallSigma) {
  const std::pair<std::string, std::string> cases[] = {
      {"ΟΔΟΣ", "οδοσ"},                    // word-final capital: σ, not ς
      {"Σ", "σ"},                          // a lone capital
      {"ΟΔΟΣ, ΟΔΟΣ.", "οδοσ, οδοσ."},      // before punctuation
      {"ΣΟΦΟΣ ΑΣ", "σοφοσ ασ"},            // at the start, inside, at the end of words
      {"οδος", "οδος"},                    // a written final sigma stays
      {"İstanbul", "i\xCC\x87stanbul"},    // no language: dotted capital I keeps its dot
      {"PDF-Tools_ÄÖÜ", "pdf-tools_äöü"},  // ASCII and Latin together
      {"Дом КНИГИ", "дом книги"},
      {"Ａｂｃ 技能 مهارة", "ａｂｃ 技能 مهارة"},  // full width lowers, uncased scripts stay
      {"𐐀𞤀", "𐐨𞤢"},                    // beyond the BMP
      {"A\r\nB", "a\r\nb"},
      {"", ""},
      {"a\xFF-\xE2\x82-C", "a\uFFFD-\uFFFD-c"},  // broken bytes: one U+FFFD each
      {"\xCE", "\uFFFD"},                        // half of Σ
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(unicode_lower(text), lower) << text;
}

}  // namespace
}  // namespace penrook
