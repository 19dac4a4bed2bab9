// The editor's look across runs: where the state file lives, how tolerant its reading
// is, and the commands that read and write it without touching settings.json.
#include "core/ui_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/commands.h"
#include "core/settings.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// Tests the dark mode choice as a three-way value: true, false or unset. The table feeds texts
// straight to parse_ui_state, where one that gives no single clear boolean reads as unset instead
// of failing. The UiStateFile tests then run the commands against a state file in a temporary
// configuration folder, and the recording shell shows which theme changes were asked for.
struct ParseCase {
  const char* name;
  const char* text;
  std::optional<bool> dark_mode;
};

class ParseUiState : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseUiState, ReadsTheChoiceOrLeavesItUnset) {
  // Comparing whole optionals keeps unset apart from false, so a parser that fell back to false
  // would fail on "{}".
  EXPECT_EQ(parse_ui_state(GetParam().text).dark_mode, GetParam().dark_mode);
}

// Damage anywhere voids the choice: text after a complete object or a repeated key gives unset,
// even though a true was already read. The names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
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

// The base class lets tests call run() and read shell directly. Member order matters: tmp must
// exist before the variables point into it, and destruction in reverse restores them before the
// folder is removed.
class UiStateFile : public ::testing::Test, protected testing::CommandRunner {
 protected:
  TempDir tmp;
  ScopedEnv home{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
  fs::path folder = tmp.path() / "config" / "app.penrook.PenRook";
};

TEST_F(UiStateFile, LivesBesideTheSettingsFile) {
  EXPECT_EQ(*ui_state_file_path(), folder / "state.json");
  EXPECT_EQ(ui_state_file_path()->parent_path(), settings_file_path()->parent_path());
}

TEST_F(UiStateFile, SetDarkModeCreatesTheFolderAndReadsBack) {
  // With no file yet, the answer is null and not an error.
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":null})");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  EXPECT_EQ(read_text(folder / "state.json"), "{\"dark_mode\":true}\n");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":true})");
  // A second write replaces the first, and a stored false must come back as false, not as unset.
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":false})");
  // The settings file is neither made nor needed.
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST_F(UiStateFile, SetDarkModeTellsTheShellEvenWhenTheChoiceCannotBeStored) {
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  // A folder under the file's name makes the write fail without relying on permission bits, which
  // may not bind the process.
  fs::remove(folder / "state.json");
  fs::create_directories(folder / "state.json");
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":true})").ok());
  // The last true comes from the call that failed: the shell is told although storing the choice
  // went wrong.
  EXPECT_EQ(shell.dark_themes, (std::vector<bool>{true, false, true}));
  // A refused argument changes nothing.
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":1})").ok());
  EXPECT_EQ(shell.dark_themes.size(), 3u);
}

TEST_F(UiStateFile, LeavesTheSettingsFileByteForByte) {
  // This layout has no final newline, so a load and save that reformatted the file would show up
  // in the comparison.
  const std::string settings =
      "{\n  \"sources\": [],\n  \"recent\": [\n    \"/a.md\"\n  ],\n  \"show_frontmatter\": "
      "false\n}";
  write_text(folder / "settings.json", settings);
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":true})"), "null");
  EXPECT_EQ(read_text(folder / "settings.json"), settings);
  EXPECT_FALSE(load_settings().show_frontmatter);
}

TEST_F(UiStateFile, ADamagedFileReadsUnsetAndIsReplacedByTheNextChoice) {
  write_text(folder / "state.json", "{\"dark_mode\": tru");
  // Empty arguments are accepted here just as "{}" is.
  EXPECT_EQ(*run("get_ui_state", ""), R"({"dark_mode":null})");
  ASSERT_EQ(*run("set_dark_mode", R"({"dark_mode":false})"), "null");
  // An unset optional does not equal false, so this passes only if the new choice was stored.
  EXPECT_EQ(load_ui_state().dark_mode, false);
}

TEST_F(UiStateFile, AFolderInThePlaceOfTheFileReadsUnsetAndFailsTheWrite) {
  fs::create_directories(folder / "state.json");
  EXPECT_EQ(*run("get_ui_state", "{}"), R"({"dark_mode":null})");
  EXPECT_FALSE(run("set_dark_mode", R"({"dark_mode":true})").ok());
  // The failed write must not clear the folder away to make room for the file.
  EXPECT_TRUE(fs::is_directory(folder / "state.json"));
}

TEST_F(UiStateFile, SetDarkModeNeedsTrueOrFalse) {
  // null is what get_ui_state answers for unset, but it cannot be sent back, so this command
  // offers no return to unset.
  for (const char* args : {"{}", R"({"dark_mode":1})", R"({"dark_mode":null})"}) {
    auto result = run("set_dark_mode", args);
    ASSERT_FALSE(result.ok()) << args;
    EXPECT_TRUE(
        result.error().starts_with("invalid args for command 'set_dark_mode': key 'dark_mode': "))
        << result.error();
  }
  EXPECT_FALSE(fs::exists(folder / "state.json"));
}

}  // namespace
}  // namespace penrook
