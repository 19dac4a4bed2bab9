// JSON text from program text: every string that the native part hands to a page is
// quoted by json::quote, which must stay valid JSON for any bytes.
#include "core/base/strict_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/base/utf8.h"

namespace penrook {
namespace {

TEST(JsonQuote, EscapesWhatJsonRequiresAndReplacesBrokenUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "notes.md", R"("notes.md")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a "b" \c)", R"("a \"b\" \\c")"},
      {"slash stays", "/docs/a.md", R"("/docs/a.md")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"delete stays", "\x7f", "\"\x7f\""},
      {"valid UTF-8 stays", "\u00fcber \u2014 \U0001F600", "\"\u00fcber \u2014 \U0001F600\""},
      {"stray byte",
       "a\xff"
       "b",
       "\"a\uFFFDb\""},
      {"cut sequence at the end", "a\xC3", "\"a\uFFFD\""},
      {"cut four-byte sequence", "\xF0\x9F\x98", "\"\uFFFD\""},
      {"overlong form", "\xC0\xAF", "\"\uFFFD\uFFFD\""},
      {"surrogate", "\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string quoted = json::quote(c.text);
    EXPECT_EQ(quoted, c.quoted);
    // Any JSON reader takes it back as the text, broken sequences replaced.
    const auto parsed = nlohmann::json::parse(quoted, nullptr, false);
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), utf8_lossy(c.text));
  }
}

}  // namespace
}  // namespace penrook
