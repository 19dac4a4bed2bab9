/*
 * Tests the user's own spelling words, first through the parser alone and then through bridge
 * commands that take and return JSON text. The fixture points HOME and XDG_CONFIG_HOME into a
 * temporary folder, so the commands work on a words.txt and a state.json that the test can read
 * and write directly. Commands run in sequence on the same files, which is how later calls show
 * what earlier ones stored.
 */
#include "core/settings/spelling_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/bridge/commands.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

using Words = std::vector<std::string>;

class SpellingWords : public ::testing::Test, protected testing::CommandRunner {
 protected:
  TempDir tmp;
  // Members are built in the order they are declared, so tmp must stay above the variables that
  // use its path.
  ScopedEnv home{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
  fs::path file = tmp.path() / "config" / "app.penrook.PenRook" / "words.txt";
};

TEST(ParseSpellingWords, TakesOneWordALineOnceWithoutBlankLinesOrLineEnds) {
  EXPECT_EQ(parse_spelling_words(""), Words{});
  // The second Okta, the carriage return, the blank line and the spaces around OAuth all go, while
  // words outside ASCII come through unchanged.
  EXPECT_EQ(parse_spelling_words("Okta\r\nIdP\n\n  OAuth \nOkta\nnaïve\n读取\nпривет"),
            (Words{"Okta", "IdP", "OAuth", "naïve", "读取", "привет"}));
}

TEST_F(SpellingWords, TheListIsWrittenBesideTheSettingsAndReadBackAfterARestart) {
  EXPECT_EQ(*run("get_spelling_words", ""), "[]");
  // Asking for the list must not create the file.
  EXPECT_FALSE(fs::exists(file));
  // The repeated Okta also answers null, so adding a known word is a success that writes nothing.
  for (const char* word : {"Okta", "IdP", "Okta", "naïve"})
    EXPECT_EQ(*run("add_spelling_word", std::string(R"({"word":")") + word + "\"}"), "null");
  EXPECT_EQ(read_text(file), "Okta\nIdP\nnaïve\n");
  EXPECT_EQ(*run("get_spelling_words", ""), R"(["Okta","IdP","naïve"])");
  // Another program's edit without a final line break is kept, and added to.
  write_text(file, "Okta\r\nSAML");
  // The file ends in SAML with no line break, so one has to be written before SCIM or the two
  // words would join. The carriage return after Okta stays because existing text is not rewritten.
  EXPECT_EQ(*run("add_spelling_word", R"({"word":"SCIM"})"), "null");
  EXPECT_EQ(read_text(file), "Okta\r\nSAML\nSCIM\n");
}

TEST_F(SpellingWords, TheLanguageIsTheStoredChoiceWhileItsDictionaryIsInstalled) {
  shell.languages = {"en_US", "ru_RU"};
  EXPECT_EQ(*run("get_spelling_language", ""), "\"en_US\"");
  write_text(file.parent_path() / "state.json", R"({"spell_language":"ru_RU"})");
  EXPECT_EQ(*run("get_spelling_language", ""), "\"ru_RU\"");
  // de_DE is not among the two languages set above, so the stored choice is passed over and the
  // answer is the same as with nothing stored.
  write_text(file.parent_path() / "state.json", R"({"spell_language":"de_DE"})");
  EXPECT_EQ(*run("get_spelling_language", ""), "\"en_US\"");
}

TEST_F(SpellingWords, RefusesWhatIsNoWordAndLeavesTheListAlone) {
  // The \n inside the raw string is a JSON escape, so the command sees a real line break after
  // decoding. The last word has 101 bytes, one more than the limit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"word":""})", "The word is empty."},
      {R"({"word":"two words"})", "A word holds no spaces or control characters."},
      {R"({"word":"line\nbreak"})", "A word holds no spaces or control characters."},
      {"{\"word\":\"" + std::string(101, 'a') + "\"}", "The word is longer than 100 bytes."},
  };
  for (const auto& [args, error] : cases)
    EXPECT_EQ(run("add_spelling_word", args).error(), error) << args;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace penrook
