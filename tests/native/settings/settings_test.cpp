// The settings store: file location, exact text form, strict reading with
// the default record for every damaged form, saving, and get_settings/set_settings.
#include "core/settings/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/bridge/commands.h"
#include "core/files/file_io.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// The default record in its stored text form: two-space indent, empty lists kept on one line as
// [], and no newline after the closing brace. Tests compare whole file contents with it, so a
// change of one space in the writer shows up here.
const char* const kDefaultText =
    "{\n"
    "  \"sources\": [],\n"
    "  \"recent\": [],\n"
    "  \"show_frontmatter\": true\n"
    "}";

// HOME and XDG_CONFIG_HOME inside a fresh temporary folder for every test.
class SettingsTest : public ::testing::Test {
 protected:
  // Must stay the first member. Members are initialised in declaration order, and the two
  // variables and both paths below are built from tmp.path(). None of them creates a folder, so
  // each test starts with no config folder at all.
  TempDir tmp;
  ScopedEnv home{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
  fs::path folder = tmp.path() / "config" / "app.penrook.PenRook";
  fs::path file = folder / "settings.json";

  // Puts raw text where load_settings looks, bypassing save_settings, so that damaged forms can be
  // planted. It also works in a fresh fixture, where the folders above the file do not exist yet.
  void store(const std::string& text) { write_text(file, text); }
};

// --- location ----------------------------------------------------------------------

TEST_F(SettingsTest, PathUsesAnAbsoluteXdgConfigHome) {
  auto path = settings_file_path();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, file);
}

// A relative value is ignored, not resolved against the working directory; the XDG base directory
// rules ask for this. The inner ScopedEnv replaces the absolute value that the fixture has set.
TEST_F(SettingsTest, RelativeXdgConfigHomeFallsBackToHomeConfig) {
  ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
  auto path = settings_file_path();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, tmp.path() / "home" / ".config" / "app.penrook.PenRook" / "settings.json");
}

// Empty and unset must give the same answer. An empty value taken literally would produce a path
// without the .config folder under HOME.
TEST_F(SettingsTest, EmptyOrUnsetXdgConfigHomeFallsBackToHomeConfig) {
  const fs::path expected =
      tmp.path() / "home" / ".config" / "app.penrook.PenRook" / "settings.json";
  {
    ScopedEnv empty("XDG_CONFIG_HOME", "");
    EXPECT_EQ(*settings_file_path(), expected);
  }
  {
    ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(*settings_file_path(), expected);
  }
}

// Last step of the lookup: with neither variable usable, the home folder comes from the user
// database. The expected path lies in the real home of whoever runs the test, so the test only
// computes paths and never loads or saves.
TEST_F(SettingsTest, EmptyUnsetOrRelativeHomeUsesTheUserDatabase) {
  struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_TRUE(entry && entry->pw_dir && *entry->pw_dir) << "no user database entry";
  // Copies pw_dir into a path of its own. getpwuid returns a pointer to static storage that a
  // later lookup, such as one made while the settings path is worked out, may overwrite.
  const fs::path expected =
      fs::path(entry->pw_dir) / ".config" / "app.penrook.PenRook" / "settings.json";
  // The fixture's absolute XDG_CONFIG_HOME would win before HOME is looked at, so it has to go for
  // the cases below to reach the user database.
  ScopedEnv unset_xdg("XDG_CONFIG_HOME", nullptr);
  {
    ScopedEnv empty("HOME", "");
    auto path = settings_file_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, expected);
  }
  {
    ScopedEnv unset("HOME", nullptr);
    auto path = settings_file_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, expected);
  }
  {
    ScopedEnv relative("HOME", "relative/home");
    auto path = settings_file_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, expected);
  }
}

TEST_F(SettingsTest, XdgConfigHomeNeedsNoHome) {
  ScopedEnv unset("HOME", nullptr);
  EXPECT_EQ(*settings_file_path(), file);
}

// --- text form ---------------------------------------------------------------------

TEST(SettingsText, DefaultRecordHasExactlyFiveLines) {
  // Five lines hold four newlines, because the last line has no ending. The count and the check on
  // the last character state that rule apart from the full comparison.
  std::string text = settings_to_text(Settings{});
  EXPECT_EQ(text, kDefaultText);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_NE(text.back(), '\n');
}

// A list with elements opens out, one element per line at four spaces, while an empty list stays
// as []. Commas follow every element but the last.
TEST(SettingsText, ListsOneElementPerLine) {
  Settings s{{"/a", "/b"}, {"/r.md"}, false};
  EXPECT_EQ(settings_to_text(s),
            "{\n"
            "  \"sources\": [\n"
            "    \"/a\",\n"
            "    \"/b\"\n"
            "  ],\n"
            "  \"recent\": [\n"
            "    \"/r.md\"\n"
            "  ],\n"
            "  \"show_frontmatter\": false\n"
            "}");
}

TEST(SettingsText, NonAsciiIsWrittenAsUtf8AndSpecialsEscaped) {
  // A C++ hex escape takes in every hex digit that follows it, so each one here is followed by a
  // backslash, a slash or the closing quote. Putting a letter from a to f or a digit straight
  // after one would change the character.
  Settings s{{"/Users/zo\xC3\xAB/\xE2\x80\x94/\xF0\x9F\x98\x80"},
             {"/q\"uote/back\\slash/tab\t/nl\n/cr\r/bs\b/ff\f/us\x1f/del\x7f/slash/"},
             true};
  EXPECT_EQ(
      settings_to_text(s),
      "{\n"
      "  \"sources\": [\n"
      "    \"/Users/zo\xC3\xAB/\xE2\x80\x94/\xF0\x9F\x98\x80\"\n"
      "  ],\n"
      "  \"recent\": [\n"
      "    \"/q\\\"uote/back\\\\slash/tab\\t/nl\\n/cr\\r/bs\\b/ff\\f/us\\u001f/del\x7f/slash/\"\n"
      "  ],\n"
      "  \"show_frontmatter\": true\n"
      "}");
}

// Covers the values most easily lost on the way: a quote, a backslash and the control character
// 0x01 in one path, and an empty string as a list element, which is kept and not dropped.
TEST(SettingsText, TextFormReadsBackToTheSameRecord) {
  Settings s{{"/a", "/\xC3\xA9\"\\\x01"}, {"/r1", "/r2", ""}, false};
  auto back = parse_settings(settings_to_text(s));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, s);
}

// The order is fixed as sources, recent, show_frontmatter. A plain nlohmann::json object sorts its
// keys and would put recent first, so writing the record through one would fail here.
TEST(SettingsText, CompactJsonKeepsFieldOrder) {
  EXPECT_EQ(settings_to_json(Settings{}), R"({"sources":[],"recent":[],"show_frontmatter":true})");
  EXPECT_EQ(settings_to_json(Settings{{"/a"}, {"/b", "/c"}, false}),
            R"({"sources":["/a"],"recent":["/b","/c"],"show_frontmatter":false})");
}

// --- reading: forms that are read ----------------------------------------------------

struct GoodCase {
  // Becomes the last part of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string text;
  // The whole record expected, including the defaults for whatever the text leaves out: empty
  // lists and show_frontmatter true.
  Settings expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds the parameter through WithParamInterface, since SettingsTest already derives from Test and
// TestWithParam would bring in a second Test base. Each case gets its own temporary folder.
class SettingsGoodForm : public SettingsTest, public ::testing::WithParamInterface<GoodCase> {};

// The parser is checked before the loader for a reason: load_settings turns refused text into the
// default record, so for the rows that expect Settings{} the loader alone could not tell reading
// from refusing.
TEST_P(SettingsGoodForm, LoadsAsWritten) {
  auto parsed = parse_settings(GetParam().text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, GetParam().expected);
  store(GetParam().text);
  EXPECT_EQ(load_settings(), GetParam().expected);
}

// Keys may be missing, reordered or unknown, and an unknown key may even repeat. Skipped numbers
// need only fit a double: -1e-400 shrinks to zero, 0.0000e999999 is zero, and the 30-digit integer
// is about 1.2e29. The array form goes by position (sources, recent, show_frontmatter) and missing
// trailing values take their defaults, so [["/s"]] sets only sources.
INSTANTIATE_TEST_SUITE_P(
    Forms, SettingsGoodForm,
    ::testing::Values(
        GoodCase{"default_text", kDefaultText, Settings{}},
        GoodCase{"empty_object", "{}", Settings{}},
        GoodCase{"only_show_frontmatter_false", R"({"show_frontmatter": false})", {{}, {}, false}},
        GoodCase{"full",
                 R"({"sources":["/s"],"recent":["/r1","/r2"],"show_frontmatter":false})",
                 {{"/s"}, {"/r1", "/r2"}, false}},
        GoodCase{"keys_in_any_order",
                 R"({"show_frontmatter":false,"recent":["/r"],"sources":[]})",
                 {{}, {"/r"}, false}},
        GoodCase{
            "extra_keys_skipped",
            R"({"theme":{"a":[1,2.5e3,null,true,{"x":"y"}]},"sources":["/s"],"zoom":-1.5,"x":null})",
            {{"/s"}, {}, true}},
        GoodCase{
            "extra_numbers_in_range",
            R"({"a":1.7e308,"b":-1e-400,"c":0.0000e999999,"d":123456789012345678901234567890,"recent":[]})",
            Settings{}},
        GoodCase{"extra_key_given_twice", R"({"x":1,"x":2,"recent":["/r"]})", {{}, {"/r"}, true}},
        GoodCase{"surrounding_white_space",
                 " \t\r\n{ \"recent\" : [ \"/r\" ] }\n\r\t ",
                 {{}, {"/r"}, true}},
        GoodCase{"escapes",
                 R"({"sources":["\u00e9\ud83d\ude00\"\\\/\n"]})",
                 {{"\xC3\xA9\xF0\x9F\x98\x80\"\\/\n"}, {}, true}},
        GoodCase{"escaped_key", R"({"sour\u0063es":["/s"]})", {{"/s"}, {}, true}},
        GoodCase{"non_ascii_raw", "{\"sources\":[\"/zo\xC3\xAB\"]}", {{"/zo\xC3\xAB"}, {}, true}},
        GoodCase{"array_empty", "[]", Settings{}},
        GoodCase{"array_one", R"([["/s"]])", {{"/s"}, {}, true}},
        GoodCase{"array_two", R"([["/s"],["/r"]])", {{"/s"}, {"/r"}, true}},
        GoodCase{"array_three", R"([[],["/r"],false])", {{}, {"/r"}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- reading: damaged forms give the whole default record ------------------------------

struct BadCase {
  const char* name;
  // A std::string, not a char pointer, because the row with 400 nines is put together at run time.
  std::string text;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsDamagedForm : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

// Refusal is all or nothing. Many rows pair the damage with a well-formed "show_frontmatter":
// false; a reader that kept the good part would give false there, while the default record has
// true.
TEST_P(SettingsDamagedForm, LoadsAsTheDefaultRecord) {
  EXPECT_FALSE(parse_settings(GetParam().text).ok());
  store(GetParam().text);
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_EQ(read_text(file), GetParam().text) << "a load never rewrites the file";
}

// Values of unknown keys are skipped but still checked as strict JSON: 01, [1,] and bad UTF-8
// refuse the file, as do 1e400, -2.5E+309 and 400 nines, which pass the largest double of about
// 1.8e308. A null is a wrong type, not a missing key. In [[], false] the second place belongs to
// recent, so false is refused there.
INSTANTIATE_TEST_SUITE_P(
    Forms, SettingsDamagedForm,
    ::testing::Values(
        BadCase{"empty_file", ""}, BadCase{"only_white_space", " \n"},
        BadCase{"malformed", "{\"sources\": [\"/a\""},
        BadCase{"trailing_comma", "{\"sources\": [],}"},
        BadCase{"trailing_comma_in_list", R"({"sources": ["/a",]})"},
        BadCase{"single_quotes", "{'sources': []}"}, BadCase{"comment", "{\"sources\": [] // c\n}"},
        BadCase{"sources_string_with_false", R"({"sources": "/a", "show_frontmatter": false})"},
        BadCase{"recent_number", R"({"recent": 3, "show_frontmatter": false})"},
        BadCase{"list_with_number", R"({"sources": ["/a", 1], "show_frontmatter": false})"},
        BadCase{"show_frontmatter_string", R"({"show_frontmatter": "false"})"},
        BadCase{"show_frontmatter_number", R"({"show_frontmatter": 0})"},
        BadCase{"null_show_frontmatter", R"({"show_frontmatter": null})"},
        BadCase{"null_sources", R"({"sources": null, "show_frontmatter": false})"},
        BadCase{"null_element", R"({"recent": [null], "show_frontmatter": false})"},
        BadCase{"duplicate_sources",
                R"({"sources": [], "sources": [], "show_frontmatter": false})"},
        BadCase{"duplicate_recent", R"({"recent": ["/a"], "recent": ["/b"]})"},
        BadCase{"duplicate_show", R"({"show_frontmatter": false, "show_frontmatter": false})"},
        BadCase{"trailing_text", "{\"show_frontmatter\": false} x"}, BadCase{"two_objects", "{}{}"},
        BadCase{"bom", "\xEF\xBB\xBF{\"show_frontmatter\": false}"},
        BadCase{"invalid_utf8_in_string",
                "{\"sources\": [\"/caf\xE9\"], \"show_frontmatter\": false}"},
        BadCase{"invalid_utf8_in_skipped_value", "{\"x\": \"\xFF\", \"show_frontmatter\": false}"},
        BadCase{"invalid_utf8_outside", "{\"show_frontmatter\": false}\xFF"},
        BadCase{"lone_surrogate", R"({"sources": ["\ud800"], "show_frontmatter": false})"},
        BadCase{"lone_low_surrogate", R"({"sources": ["\udc00"], "show_frontmatter": false})"},
        BadCase{"bad_escape", R"({"sources": ["\q"], "show_frontmatter": false})"},
        BadCase{"raw_control_character", "{\"sources\": [\"a\tb\"], \"show_frontmatter\": false}"},
        BadCase{"malformed_skipped_value", R"({"x": [1,], "show_frontmatter": false})"},
        BadCase{"leading_zero_skipped_value", R"({"x": 01, "show_frontmatter": false})"},
        BadCase{"number_overflow_skipped_value", R"({"x": 1e400, "show_frontmatter": false})"},
        BadCase{"negative_overflow_skipped_value",
                R"({"x": -2.5E+309, "show_frontmatter": false})"},
        BadCase{"long_integer_skipped_value",
                "{\"x\": " + std::string(400, '9') + ", \"show_frontmatter\": false}"},
        BadCase{"top_level_null", "null"}, BadCase{"top_level_true", "true"},
        BadCase{"top_level_string", "\"sources\""}, BadCase{"top_level_number", "1"},
        BadCase{"array_of_four", R"([[], [], false, 1])"},
        BadCase{"array_wrong_type", R"([[], false])"}, BadCase{"array_null", R"([null])"},
        BadCase{"truncated", "{\"sources\": [], \"recent\": [], \"show_fr"},
        BadCase{"capitalised_literal", R"({"show_frontmatter": False})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading must leave no trace: even the config folder above the settings folder stays absent after
// a load.
TEST_F(SettingsTest, NoFileGivesTheDefaultAndCreatesNothing) {
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_FALSE(fs::exists(tmp.path() / "config"));
}

TEST_F(SettingsTest, UnreadableFileGivesTheDefault) {
  // Mode bits do not hold back root, who would read the stored false and fail the comparison
  // below. The test has a meaning only where the permissions bind.
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  store(R"({"show_frontmatter": false})");
  fs::permissions(file, fs::perms::none);
  EXPECT_EQ(load_settings(), Settings{});
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// On Linux a folder can be opened for reading and only the read itself fails, so a successful open
// is not enough for the loader to go on.
TEST_F(SettingsTest, FolderInPlaceOfTheFileGivesTheDefault) {
  fs::create_directories(file);
  EXPECT_EQ(load_settings(), Settings{});
}

// --- saving ------------------------------------------------------------------------

TEST_F(SettingsTest, SaveCreatesTheMissingFoldersAndWritesTheTextForm) {
  // Two levels are missing, config and the application folder inside it, so the save has to create
  // the parents as well as the last folder.
  ASSERT_FALSE(fs::exists(tmp.path() / "config"));
  Settings s{{"/src"}, {"/doc.md"}, false};
  Status saved = save_settings(s);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(read_text(file), settings_to_text(s));
  EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsTest, SaveOfTheDefaultWritesTheFiveLines) {
  ASSERT_TRUE(save_settings(Settings{}).ok());
  EXPECT_EQ(read_text(file), kDefaultText);
}

TEST_F(SettingsTest, SavedFoldersHaveMode0777LessTheUmask) {
  // The umask belongs to the whole process, so it is set to a known value and put back before the
  // first assertion, which could leave the test early. With 022 a folder asked for as 0777 gets
  // 0755, and a file asked for as 0666 gets 0644.
  mode_t old = ::umask(022);
  Status saved = save_settings(Settings{});
  ::umask(old);
  ASSERT_TRUE(saved.ok());
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // st_mode also carries the file type bits; the mask leaves just the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SettingsTest, SaveIntoAnExistingFolderIsFine) {
  fs::create_directories(folder);
  EXPECT_TRUE(save_settings(Settings{}).ok());
}

// The old content is far longer than the default text. Writing over it without cutting the file
// short would leave a tail of braces after the new record.
TEST_F(SettingsTest, SaveReplacesALongerDamagedFile) {
  store(std::string(5000, '{'));
  ASSERT_TRUE(save_settings(Settings{}).ok());
  EXPECT_EQ(read_text(file), kDefaultText);
}

// Settings has no place for unknown keys, so loading drops them and the next save writes the known
// fields alone.
TEST_F(SettingsTest, ExtraKeyIsGoneAfterTheNextSave) {
  store(R"({"theme": "dark", "recent": ["/r"]})");
  Settings s = load_settings();
  EXPECT_EQ(s, (Settings{{}, {"/r"}, true}));
  ASSERT_TRUE(save_settings(s).ok());
  EXPECT_EQ(read_text(file).find("theme"), std::string::npos);
}

// mkdir gives EEXIST (17) for a file and for a folder alike. An existing folder is fine, so what
// stands at the path decides whether that is an error.
TEST_F(SettingsTest, SaveFailsWhenAFileBlocksTheFolder) {
  write_text(folder, "not a folder");
  Status saved = save_settings(Settings{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "File exists (os error 17)");
}

// Here the blocking file is a parent, so the path cannot be walked at all and the system reports
// ENOTDIR (20) where the case above gets EEXIST.
TEST_F(SettingsTest, SaveFailsWhenAFileBlocksAFolderAbove) {
  write_text(tmp.path() / "config", "not a folder");
  Status saved = save_settings(Settings{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Not a directory (os error 20)");
}

// The folders exist and only the last step fails, with EISDIR (21). The save reports it and does
// not clear the folder away.
TEST_F(SettingsTest, SaveFailsWhenAFolderIsTheFile) {
  fs::create_directories(file);
  Status saved = save_settings(Settings{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
}

TEST_F(SettingsTest, CreateFoldersOfADeepPath) {
  fs::path deep = tmp.path() / "a" / "b" / "c" / "d";
  ASSERT_TRUE(create_folders(deep).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  // A second call on the same path must succeed, since every save goes through folders that
  // usually exist already.
  EXPECT_TRUE(create_folders(deep).ok());
  // The path now names a link, not a folder. The check of what is there has to follow the link, or
  // settings kept behind a linked folder could not be saved.
  fs::create_symlink(deep, tmp.path() / "link");
  EXPECT_TRUE(create_folders(tmp.path() / "link").ok()) << "a link to a folder is a folder";
}

// --- get_settings and set_settings ---------------------------------------------------

class SettingsCommands : public SettingsTest, protected testing::CommandRunner {};

TEST_F(SettingsCommands, GetSettingsWithoutAFileGivesTheDefaultAndCreatesNothing) {
  // The command takes no arguments, so empty text, null, an empty object and an unknown key all
  // lead to the same answer.
  for (const char* args : {"", "null", "{}", R"({"unused": 1})"}) {
    auto result = run("get_settings", args);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, R"({"sources":[],"recent":[],"show_frontmatter":true})");
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "config"));
}

// Nothing is cached between calls: the file changes twice under the running command and each
// answer follows it. The last text has a string for sources, so the whole default record comes
// back and its false is not kept.
TEST_F(SettingsCommands, GetSettingsReadsTheFileAfresh) {
  store(R"({"sources":["/s"],"show_frontmatter":false})");
  EXPECT_EQ(*run("get_settings", ""), R"({"sources":["/s"],"recent":[],"show_frontmatter":false})");
  store(R"({"recent":["/zo\u00eb.md"]})");
  EXPECT_EQ(*run("get_settings", ""),
            "{\"sources\":[],\"recent\":[\"/zo\xC3\xAB.md\"],\"show_frontmatter\":true}");
  store(R"({"sources": "/s", "show_frontmatter": false})");
  EXPECT_EQ(*run("get_settings", ""), R"({"sources":[],"recent":[],"show_frontmatter":true})");
}

// The argument arrives compact under the key "settings", but the file gets the indented form of
// settings_to_text. Success is the JSON text null, and no event goes to the pages.
TEST_F(SettingsCommands, SetSettingsSavesTheWholeRecord) {
  auto result =
      run("set_settings",
          R"({"settings":{"sources":["/a","/b"],"recent":["/r"],"show_frontmatter":false}})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, "null");
  EXPECT_EQ(read_text(file), settings_to_text(Settings{{"/a", "/b"}, {"/r"}, false}));
  EXPECT_TRUE(shell.bars.empty()) << "set_settings does not rebuild the menu";
  EXPECT_TRUE(shell.emitted.empty());
}

// The record replaces the stored one and is not merged into it. Keys left out take their defaults,
// so /old disappears and show_frontmatter goes from false back to true.
TEST_F(SettingsCommands, SetSettingsWithOnlySourcesResetsTheRest) {
  store(R"({"sources":[],"recent":["/old"],"show_frontmatter":false})");
  ASSERT_TRUE(run("set_settings", R"({"settings":{"sources":["/s"]}})").ok());
  EXPECT_EQ(read_text(file), settings_to_text(Settings{{"/s"}, {}, true}));
}

// The command does not compare the given list with the stored one: /new is lost because the
// caller's list lacks it. A caller with an outdated record overwrites newer entries.
TEST_F(SettingsCommands, SetSettingsStoresAnOlderRecentListAsGiven) {
  store(R"({"recent":["/new","/old"]})");
  ASSERT_TRUE(run("set_settings", R"({"settings":{"recent":["/old"]}})").ok());
  EXPECT_EQ(load_settings().recent, std::vector<std::string>{"/old"});
}

// The argument follows the same rules as the file: the array form is read by position and unknown
// keys are skipped at both levels. A record holding only unknown keys is valid and resets
// everything to the defaults.
TEST_F(SettingsCommands, SetSettingsAcceptsTheArrayFormAndIgnoresOtherKeys) {
  ASSERT_TRUE(run("set_settings", R"({"other": [1, {}], "settings": [["/s"], [], false]})").ok());
  EXPECT_EQ(load_settings(), (Settings{{"/s"}, {}, false}));
  ASSERT_TRUE(run("set_settings", R"({"settings": {"theme": "dark"}})").ok());
  EXPECT_EQ(load_settings(), Settings{});
}

TEST_F(SettingsCommands, SetSettingsCreatesTheFolder) {
  ASSERT_FALSE(fs::exists(folder));
  ASSERT_TRUE(run("set_settings", R"({"settings":{}})").ok());
  EXPECT_EQ(read_text(file), kDefaultText);
}

struct RefusedSettings {
  const char* name;
  std::string args;
  // Compared as a whole, so the wording of every message is fixed by the table.
  std::string error;
};

void PrintTo(const RefusedSettings& c, std::ostream* os) {
  *os << c.name;
}

class SetSettingsRefused : public SettingsCommands,
                           public ::testing::WithParamInterface<RefusedSettings> {};

// The arguments are decoded before the file is touched. "previous" is not a settings text, so any
// save, even of a default record, would replace it and be noticed.
TEST_P(SetSettingsRefused, FailsInDecodingAndSavesNothing) {
  store("previous");
  auto result = run("set_settings", GetParam().args);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(read_text(file), "previous");
}

// A std::string so that the rows can append their reason with +; two string literals cannot be
// added.
const std::string kSetPrefix = "invalid args for command 'set_settings': key 'settings': ";

// No arguments, null and {} all count as a missing key, while a "settings" key that is present but
// null is a value of the wrong type with another message. A duplicate inside the record is named
// by the record's reader, and a duplicate "settings" key by the argument check around it.
INSTANTIATE_TEST_SUITE_P(
    Args, SetSettingsRefused,
    ::testing::Values(
        RefusedSettings{"missing", "{}", kSetPrefix + "missing"},
        RefusedSettings{"no_args", "", kSetPrefix + "missing"},
        RefusedSettings{"null_args", "null", kSetPrefix + "missing"},
        RefusedSettings{"null", R"({"settings": null})",
                        kSetPrefix + "expected a settings record: expected a settings object"},
        RefusedSettings{"string", R"({"settings": "x"})",
                        kSetPrefix + "expected a settings record: expected a settings object"},
        RefusedSettings{
            "sources_string", R"({"settings": {"sources": "/a"}})",
            kSetPrefix + "expected a settings record: \"sources\" must be a list of texts"},
        RefusedSettings{
            "recent_with_number", R"({"settings": {"recent": ["/a", 2]}})",
            kSetPrefix + "expected a settings record: \"recent\" must be a list of texts"},
        RefusedSettings{
            "show_null", R"({"settings": {"show_frontmatter": null}})",
            kSetPrefix + "expected a settings record: \"show_frontmatter\" must be true or false"},
        RefusedSettings{"duplicate_inner_key", R"({"settings": {"recent": [], "recent": []}})",
                        kSetPrefix + "expected a settings record: \"recent\" is given twice"},
        RefusedSettings{
            "array_of_four", R"({"settings": [[], [], true, 1]})",
            kSetPrefix + "expected a settings record: a settings array holds at most three values"},
        RefusedSettings{"duplicate_settings_key", R"({"settings": {}, "settings": {}})",
                        kSetPrefix + "given twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace penrook
