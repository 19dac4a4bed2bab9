// The plain text of glyph forms, against the table the program shipped before it asked
// ICU (tests/fixtures/unicode/plain_text_forms.txt): every character of the BMP gives
// the same answer as before.
#include "core/pdf/text_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hex_lines.h"

namespace penrook {
namespace {

TEST(TextForms, EveryCharacterGivesTheTextTheFormerTableGave) {
  std::map<char16_t, std::u16string> former;
  for (const auto& row :
       testing::read_hex_lines(PENROOK_UNICODE_FIXTURES "/plain_text_forms.txt")) {
    ASSERT_GE(row.size(), 2u);
    former[char16_t(row[0])] = std::u16string(row.begin() + 1, row.end());
  }
  ASSERT_EQ(former.size(), 990u);
  int differences = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto at = former.find(char16_t(c));
    const std::u16string expected = at == former.end() ? u"" : at->second;
    if (plain_text_form(char16_t(c)) == expected) continue;
    if (++differences <= 20) ADD_FAILURE() << "U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(differences, 0);
}

TEST(TextForms, ViewsStayValidAcrossCalls) {
  const std::u16string_view lam_alef = plain_text_form(0xFEFB);
  const std::u16string_view fi = plain_text_form(0xFB01);
  EXPECT_EQ(lam_alef, u"\u0644\u0627");
  EXPECT_EQ(fi, u"fi");
  EXPECT_EQ(plain_text_form(0xFEFB).data(), lam_alef.data());
}

}  // namespace
}  // namespace penrook
