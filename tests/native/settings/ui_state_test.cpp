// The editor's look across runs: where the state file lives, how tolerant its reading
// is, and the commands that read and write it without touching settings.json.
#include "core/settings/ui_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/bridge/commands.h"
#include "core/settings/settings.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

struct ParseCase {
  const char* name;
  const char* text;
  // An empty optional means that no choice is stored, which is different from a stored false.
  std::optional<bool> dark_mode;
};

// Plain TestWithParam is enough: parse_ui_state works on text alone and needs no folder or
// environment.
class ParseUiState : public ::testing::TestWithParam<ParseCase> {};

// Unlike parse_settings, this reader has no error to return. Whatever it cannot read comes back as
// an unset choice.
TEST_P(ParseUiState, ReadsTheChoiceOrLeavesItUnset) {
  EXPECT_EQ(parse_ui_state(GetParam().text).dark_mode, GetParam().dark_mode);
}

// Broken JSON, such as a cut literal or trailing text, leaves the choice unset even if the key
// came first and was well formed. For a key given twice neither the first nor the last value wins.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseUiState,
    ::testing::Values(
        ParseCase{"dark", R"({"dark_mode":true})", true},
        ParseCase{"light_pretty_crlf", "{\r\n  \"dark_mode\": false\r\n}\r\n", false},
        ParseCase{"other_keys_skipped", R"({"w":[1,{"a":null}],"dark_mode":true,"z":"x"})", true},
        ParseCase{"empty_object", "{}", std::nullopt}, ParseCase{"empty_file", "", std::nullopt},
        ParseCase{"null_choice", R"({"dark_mode":null})", std::nullopt},
        ParseCase{"wrong_type", R"({"dark_mode":"yes"})", std::nullopt},
        ParseCase{"given_twice", R"({"dark_mode":true,"dark_mode":false})", std::nullopt},
        ParseCase{"cut_short", R"({"dark_mode":tr)", std::nullopt},
        ParseCase{"trailing_text", R"({"dark_mode":true} x)", std::nullopt},
        ParseCase{"not_an_object", "[true]", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The other choices and the last document: each known key is read alone, so one
// damaged value costs only its own choice.
TEST(ParseUiState, ReadsEveryChoiceAndDropsOnlyAValueOfTheWrongForm) {
  const UiState full = parse_ui_state(
      R"({"dark_mode":false,"spell_check":false,"spell_language":"en_GB","show_outline":true,)"
      R"("outline_width":260,"last_document":{"path":"/d/a.md","markdown":true,"caret":7,)"
      R"("column":3,"scroll":120}})");
  // Comparing an optional with false holds only if it contains false; an empty one is not equal.
  // These lines therefore also prove that the value was read.
  EXPECT_EQ(full.dark_mode, false);
  EXPECT_EQ(full.spell_check, false);
  EXPECT_EQ(full.spell_language, "en_GB");
  EXPECT_EQ(full.show_outline, true);
  EXPECT_EQ(full.outline_width, 260u);
  EXPECT_EQ(
      full.last_document,
      (LastDocument{.path = "/d/a.md", .markdown = true, .caret = 7, .column = 3, .scroll = 120}));
  // Written back, the record reads the same.
  EXPECT_EQ(parse_ui_state(ui_state_to_json(full)), full);

  // The expected record names just the fields that survive; all others keep their unset defaults,
  // so the comparison also catches a value that slipped through.
  struct Damaged {
    const char* text;
    UiState expected;
  };
  // Whole numbers run from 0 to 2147483647, so 2147483648 is dropped, as are -5 and 1.5. The last
  // document stands or falls as one value: an empty or missing path or a caret of -1 drops all of
  // it, while absent place fields just read as zero.
  const std::vector<Damaged> damaged{
      {R"({"dark_mode":true,"outline_width":-5})", {.dark_mode = true}},
      {R"({"outline_width":1.5,"show_outline":"yes","spell_check":1})", {}},
      {R"({"outline_width":2147483648})", {}},
      {R"({"spell_language":"","dark_mode":false})", {.dark_mode = false}},
      {R"({"last_document":{"path":""}})", {}},
      {R"({"last_document":{"caret":3}})", {}},
      {R"({"last_document":{"path":"/a.md","caret":-1}})", {}},
      {R"({"last_document":"/a.md","show_outline":true})", {.show_outline = true}},
      // Missing place fields read as the start of the document.
      {R"({"last_document":{"path":"/a.md"}})", {.last_document = LastDocument{.path = "/a.md"}}},
      {R"({"show_outline":true,"show_outline":false})", {}},
  };
  for (const Damaged& d : damaged) EXPECT_EQ(parse_ui_state(d.text), d.expected) << d.text;
}

// Joins a private config folder with a command runner, whose run sends a command by name and whose
// shell records what the command told the window and the pages. As with the settings tests, tmp
// has to come before the members built from it.
class UiStateFile : public ::testing::Test, protected testing::CommandRunner {
 protected:
  TempDir tmp;
  ScopedEnv home{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
  fs::path folder = tmp.path() / "config" / "app.penrook.PenRook";
};

// Both paths come from the same folder lookup, so the two files cannot drift apart when the
// environment changes.
TEST_F(UiStateFile, LivesBesideTheSettingsFile) {
  EXPECT_EQ(*ui_state_file_path(), folder / "state.json");
  EXPECT_EQ(ui_state_file_path()->parent_path(), settings_file_path()->parent_path());
}

// dark_mode is present in the answer even when unset, as null, while the other unset choices are
// left out. The file holds one compact line with a newline at its end, unlike settings.json.
TEST_F(UiStateFile, SetDarkModeCreatesTheFolderAndReadsBack) {
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":null})");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  EXPECT_EQ(read_text(folder / "state.json"), "{\"dark_mode\":true}\n");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":true})");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":false})");
  // The settings file is neither made nor needed.
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST_F(UiStateFile, SetDarkModeTellsTheShellAndEveryPageEvenWhenTheChoiceCannotBeStored) {
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  fs::remove(folder / "state.json");
  // A folder at the file's path makes the next write fail. The real file has to be removed first,
  // because create_directories cannot replace it.
  fs::create_directories(folder / "state.json");
  // The command reports the failed write, yet the third true below shows that the shell and the
  // pages were told all the same.
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":true})").ok());
  EXPECT_EQ(shell.dark_themes, (std::vector<bool>{true, false, true}));
  const testing::Events told{
      {"set_dark_mode", "true"}, {"set_dark_mode", "false"}, {"set_dark_mode", "true"}};
  EXPECT_EQ(testing::events(shell), told);
  // A refused argument changes nothing.
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":1})").ok());
  // Still three: decoding refuses the number 1 before anything is stored or announced.
  EXPECT_EQ(shell.dark_themes.size(), 3u);
  EXPECT_EQ(shell.emitted.size(), 3u);
}

// A page that asks for the stored choice on hearing of a new one must get the new one.
TEST_F(UiStateFile, SetDarkModeTellsThePagesOnlyOnceTheChoiceIsStored) {
  struct StoredAtEmit : testing::FakeShell {
    std::vector<std::optional<bool>> stored;
    void emit(std::string_view, const std::string&) override {
      // Reads the file at the very moment of the event, which makes the order of saving and
      // telling visible. Telling first would give {unset, true} for the two calls below in place
      // of {true, false}.
      stored.push_back(load_ui_state().dark_mode);
    }
  } pages;
  PendingFile pending;
  // Built by hand because run uses the fixture's own shell, and this test needs the one that looks
  // at the file.
  CommandContext context{pages, pending};
  ASSERT_EQ(*run_command(context, "set_dark_mode", R"({"dark_mode":true})"), "null");
  ASSERT_EQ(*run_command(context, "set_dark_mode", R"({"dark_mode":false})"), "null");
  EXPECT_EQ(pages.stored, (std::vector<std::optional<bool>>{true, false}));
}

// The stored value is false, which differs from the default, so the last check also shows that the
// file is still read and has not been replaced by defaults.
TEST_F(UiStateFile, LeavesTheSettingsFileByteForByte) {
  const std::string settings =
      "{\n  \"sources\": [],\n  \"recent\": [\n    \"/a.md\"\n  ],\n  \"show_frontmatter\": "
      "false\n}";
  write_text(folder / "settings.json", settings);
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  EXPECT_EQ(read_text(folder / "settings.json"), settings);
  EXPECT_FALSE(load_settings().show_frontmatter);
}

// The setter starts from whatever the loader gives, so a damaged file counts as an empty record
// and does not block the next write.
TEST_F(UiStateFile, ADamagedFileReadsUnsetAndIsReplacedByTheNextChoice) {
  write_text(folder / "state.json", "{\"dark_mode\": tru");
  EXPECT_EQ(*run("get_ui_state", ""), R"({"dark_mode":null})");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  EXPECT_EQ(load_ui_state().dark_mode, false);
}

// Reading falls back to unset, but writing must not: it fails openly and leaves the folder where
// it is.
TEST_F(UiStateFile, AFolderInThePlaceOfTheFileReadsUnsetAndFailsTheWrite) {
  fs::create_directories(folder / "state.json");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":null})");
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":true})").ok());
  EXPECT_TRUE(fs::is_directory(folder / "state.json"));
}

// Null is refused too, so this command cannot bring the choice back to unset. No state file
// appears, since the arguments are checked before the write.
TEST_F(UiStateFile, SetDarkModeNeedsTrueOrFalse) {
  for (const char* args : {"{}", R"({"dark_mode":1})", R"({"dark_mode":null})"}) {
    auto result = run("set_dark_mode", args);
    ASSERT_FALSE(result.ok()) << args;
    EXPECT_TRUE(
        result.error().starts_with("invalid args for command 'set_dark_mode': key 'dark_mode': "))
        << result.error();
  }
  EXPECT_FALSE(fs::exists(folder / "state.json"));
}

TEST_F(UiStateFile, TheLastDocumentIsKeptAndGivenOnlyWhileItIsAFile) {
  const fs::path doc = tmp.path() / "notes.md";
  write_text(doc, "# Notes\n");
  // A braced list of pairs that each start with a string becomes a JSON object. Building it this
  // way also escapes the temporary path properly.
  const std::string args = nlohmann::json{
      {"path", doc.string()},
      {"markdown", false},
      {"caret", 42},
      {"column", 0},
      {"scroll", 300}}.dump();
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  ASSERT_EQ(*run("set_last_document", args), "null");
  const auto given = nlohmann::json::parse(*run("get_ui_state", "{}"));
  EXPECT_EQ(given["dark_mode"], true);
  EXPECT_EQ(given["last_document"], (nlohmann::json{{"path", doc.string()},
                                                    {"markdown", false},
                                                    {"caret", 42},
                                                    {"column", 0},
                                                    {"scroll", 300}}));

  // Deleted, or a folder in its place: not given, though still stored.
  fs::remove(doc);
  EXPECT_FALSE(nlohmann::json::parse(*run("get_ui_state", "{}")).contains("last_document"));
  fs::create_directory(doc);
  EXPECT_FALSE(nlohmann::json::parse(*run("get_ui_state", "{}")).contains("last_document"));
  // The filter sits in get_ui_state, not in the loader: load_ui_state still returns the stored
  // path although a folder now stands there.
  EXPECT_EQ(load_ui_state().last_document->path, doc.string());

  // A document bound to no file leaves nothing to open next time.
  ASSERT_EQ(*run("set_last_document", R"({"path":null,"caret":0,"column":0,"scroll":0})"), "null");
  // A null path clears the stored document, and the other choice survives because the setter
  // changes its own field in the existing record.
  EXPECT_EQ(load_ui_state().last_document, std::nullopt);
  EXPECT_EQ(load_ui_state().dark_mode, true);
}

// With nothing stored, clearing changes nothing, so no write takes place and no folder or file is
// made.
TEST_F(UiStateFile, NoDocumentToForgetMakesNoFile) {
  ASSERT_EQ(*run("set_last_document", R"({"path":null,"caret":0,"column":0,"scroll":0})"), "null");
  EXPECT_FALSE(fs::exists(folder / "state.json"));
}

// The written form counts, not just the value: 1e3 is refused although it equals 1000, and 012 is
// not valid JSON. 2147483647 is the largest width taken and one more is refused.
TEST_F(UiStateFile, NumbersMustBeWholeAndInRange) {
  ASSERT_EQ(*run("set_outline_width", R"({"width":280})"), "null");
  EXPECT_EQ(load_ui_state().outline_width, 280u);
  ASSERT_EQ(*run("set_outline_width", R"({"width":2147483647})"), "null");
  for (const char* args :
       {R"({"width":-1})", R"({"width":1.5})", R"({"width":1e3})", R"({"width":2147483648})",
        R"({"width":"300"})", R"({"width":012})", R"({"width":null})", "{}"}) {
    auto result = run("set_outline_width", args);
    ASSERT_FALSE(result.ok()) << args;
    EXPECT_TRUE(result.error().starts_with("invalid args for command 'set_outline_width': "))
        << result.error();
  }
  // After all the refusals the last accepted width is still stored, so none of them reached the
  // file.
  EXPECT_EQ(load_ui_state().outline_width, 2147483647u);
}

}  // namespace
}  // namespace penrook
