// ASCII rules that escapes and fixed names rely on, whatever the locale.
#include "core/base/ascii.h"

#include <gtest/gtest.h>

namespace penrook {
namespace {

TEST(Ascii, HexDigits) {
  const struct {
    char c;
    int value;
  } cases[] = {
      {'0', 0},  {'9', 9},   {'a', 10}, {'f', 15},
      {'A', 10}, {'F', 15},  {'g', -1}, {'G', -1},
      {'/', -1}, {':', -1},  {'@', -1}, {'`', -1},
      {' ', -1}, {'\0', -1}, {'x', -1}, {static_cast<char>(0xB0), -1},  // a UTF-8 byte
  };
  for (const auto& c : cases) EXPECT_EQ(hex_digit_value(c.c), c.value) << int(c.c);
}

TEST(Ascii, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("SKILL.md"), "skill.md");
  EXPECT_EQ(ascii_lower("[Z]@"), "[z]@");  // the neighbours of A-Z stay
  EXPECT_EQ(ascii_lower("\xC3\x89t\xC3\xA9 \xD0\x96"), "\xC3\x89t\xC3\xA9 \xD0\x96");  // É, Ж stay
  EXPECT_TRUE(equals_ignoring_ascii_case("LocalHost", "localhost"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("file", "files"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));  // É is not é here
}

}  // namespace
}  // namespace penrook
