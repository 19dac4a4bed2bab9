// JSON text from program text: every string that the native part hands to a page or
// keeps in a file is written by json::text, which must stay valid JSON for any bytes.
#include "core/base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "core/base/byte_escape.h"
#include "core/base/strict_json.h"
#include "core/base/utf8.h"
#include "core/settings/settings.h"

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

// What the strict reader, the one the settings file and command arguments go through,
// reads back from a JSON string at the start of `text`.
std::optional<std::string> read_back(std::string_view text) {
  json::Reader reader(text);
  std::string out;
  if (!reader.read_string(&out) || !reader.at_end()) return std::nullopt;
  return out;
}

// Names as file systems hand them over: any bytes but NUL and "/".
const std::string kHostileNames[] = {
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xD0\xB6 \xD8\xB9",  // é, CJK, Cyrillic, Arabic
    "latin1-\xE9t\xE9",
    "cut-\xE2\x82",
    "say \"hi\" \\ back",
    "tab\tline\nfeed\rcr\x01\x1f\x7f",
    "line\xE2\x80\xA8para\xE2\x80\xA9sep",  // U+2028, U+2029
    "</script><!--",
    "\xED\xA0\xBD\xED\xB8\x80 surrogates",
    "\xEF\xBB\xBF"
    "bom",
};

// A name carried by its escaped form comes back as the very same bytes; one written as
// text comes back as its text, each broken sequence one U+FFFD.
TEST(JsonText, HostileNamesReadBackWithTheStrictReader) {
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(escape_bytes(name));
    const std::string record = json::text({{"name", escape_bytes(name)}, {"text", name}});
    json::Reader reader(record);
    std::string key, escaped, text;
    ASSERT_TRUE(reader.consume('{'));
    ASSERT_TRUE(reader.read_string(&key));
    EXPECT_EQ(key, "name");
    ASSERT_TRUE(reader.consume(':'));
    ASSERT_TRUE(reader.read_string(&escaped));
    EXPECT_EQ(unescape_bytes(escaped), name);
    ASSERT_TRUE(reader.consume(','));
    ASSERT_TRUE(reader.read_string(&key));
    ASSERT_TRUE(reader.consume(':'));
    ASSERT_TRUE(reader.read_string(&text));
    EXPECT_EQ(text, utf8_lossy(name));
    ASSERT_TRUE(reader.consume('}'));
    EXPECT_TRUE(reader.at_end());
  }
}

// The settings file is read back by the strict reader: every hostile name in its lists
// survives a round trip through its file form and its compact form, and the file keeps
// its layout (two spaces a level, one list item a line).
TEST(JsonText, SettingsWithHostileNamesRoundTrip) {
  Settings settings;
  for (const std::string& name : kHostileNames) settings.recent.push_back(utf8_lossy(name));
  settings.sources = {"/a/b.md"};
  settings.show_frontmatter = false;
  for (const std::string& text : {settings_to_text(settings), settings_to_json(settings)}) {
    auto back = parse_settings(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->recent, settings.recent);
    EXPECT_EQ(back->sources, settings.sources);
    EXPECT_FALSE(back->show_frontmatter);
  }
  Settings small;
  small.sources = {"/x.md", "/y.md"};
  EXPECT_EQ(settings_to_text(small),
            "{\n  \"sources\": [\n    \"/x.md\",\n    \"/y.md\"\n  ],\n  \"recent\": [],\n"
            "  \"show_frontmatter\": " +
                std::string(small.show_frontmatter ? "true" : "false") + "\n}");
}

// Random bytes, heavy in the bytes that start, continue or break UTF-8 sequences: the
// writer's replacement must be the one utf8_lossy makes, byte for byte.
TEST(JsonText, BrokenUtf8IsReplacedAsUtf8LossyReplacesIt) {
  std::mt19937 random(47);
  const unsigned char kBytes[] = {'a',  '"',  '\\', 0x01, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(kBytes[random() % sizeof kBytes]);
    const std::string quoted = json::quote(bytes);
    ASSERT_TRUE(is_valid_utf8(quoted)) << escape_bytes(bytes);
    ASSERT_EQ(read_back(quoted), utf8_lossy(bytes)) << escape_bytes(bytes);
  }
}

}  // namespace
}  // namespace penrook
