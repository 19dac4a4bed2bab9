// The escaped form of file names: readable, valid UTF-8, and one text per byte string.
#include "core/base/byte_escape.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/utf8.h"

namespace penrook {
namespace {

struct EscapeCase {
  const char* what;
  std::string bytes;
  std::string escaped;
};

const EscapeCase kCases[] = {
    {"ascii", "pdf-tools", "pdf-tools"},
    {"cjk", "\xE6\x96\x87\xE6\x9B\xB8", "\xE6\x96\x87\xE6\x9B\xB8"},
    {"cyrillic", "\xD0\xBD\xD0\xB0\xD0\xB2\xD1\x8B\xD0\xBA",
     "\xD0\xBD\xD0\xB0\xD0\xB2\xD1\x8B\xD0\xBA"},
    {"arabic", "\xD9\x85\xD9\x87\xD8\xA7\xD8\xB1\xD8\xA9",
     "\xD9\x85\xD9\x87\xD8\xA7\xD8\xB1\xD8\xA9"},
    {"latin-1 byte", "caf\xE9", "caf\\xE9"},
    {"lone continuation bytes",
     "\x80\xBF"
     "ok",
     "\\x80\\xBFok"},
    {"cut-short sequence", "a\xE6\x96", "a\\xE6\\x96"},
    {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"encoded surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"U+FFFD itself stays a character", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"a name that reads like an escape", "a\\xE9", "a\\\\xE9"},
    {"a backslash and a bad byte", "\\\xFF", "\\\\\\xFF"},
    {"empty", "", ""},
};

TEST(ByteEscape, EachNameHasOneReadableFormThatGivesItsBytesBack) {
  for (const EscapeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string escaped = escape_bytes(c.bytes);
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_TRUE(is_valid_utf8(escaped));
    EXPECT_NO_THROW((void)nlohmann::json(escaped).dump());
    EXPECT_EQ(unescape_bytes(escaped), c.bytes);
  }
}

// A name that is not UTF-8 and the valid name spelt like its escape stay apart.
TEST(ByteEscape, NoTwoNamesShareAForm) {
  EXPECT_NE(escape_bytes("caf\xE9"), escape_bytes("caf\\xE9"));
  EXPECT_NE(escape_bytes("\\"), escape_bytes("\\\\"));
}

TEST(ByteEscape, OnlyTheCanonicalFormIsRead) {
  const char* const kRefused[] = {
      "a\\",         // a lone backslash
      "a\\n",        // an escape the form never writes
      "\\x4",        // one hex digit
      "\\xe9",       // lower-case hex
      "\\x41",       // "A", which the form writes as itself
      "\\xC3\\xA9",  // "é" spelt as bytes: valid UTF-8 is written as text
      "\\x00",       // NUL is valid UTF-8 too
  };
  for (const char* text : kRefused) EXPECT_EQ(unescape_bytes(text), std::nullopt) << text;
}

}  // namespace
}  // namespace penrook
