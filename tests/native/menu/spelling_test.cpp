// Which dictionaries the Spelling menu offers, in which order, and which one is chosen.
#include "core/menu/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace penrook {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// A dictionary needs its .dic and its .aff in place. de_DE and hyph_en_US have no .aff and drop
// out, and .x drops out as a hidden name although it has both.
TEST(Spelling, FindsDictionariesWithBothFilesOnceAcrossFolders) {
  TempDir user, system;
  for (const char* name :
       {"en_GB.dic", "en_GB.aff", "fr_FR.dic", "fr_FR.aff", "de_DE.dic", "hyph_en_US.dic",
        "th_en_US_v2.dat", "README_en_US.txt", ".x.dic", ".x.aff", "en-x-odd.dic", "en-x-odd.aff"})
    write_text(user / name, "");
  for (const char* name : {"en_GB.dic", "en_GB.aff", "en_US.dic", "en_US.aff"})
    write_text(system / name, "");
  // A folder named like a dictionary is none.
  std::filesystem::create_directories(system / "it_IT.dic");
  // With the .aff in place, only the .dic being a folder can keep it_IT out of the result.
  write_text(system / "it_IT.aff", "");

  // en_GB is in both folders but listed once. The result is sorted by byte, which puts "en-x-odd"
  // before "en_GB", and the folder that does not exist is skipped without an error.
  EXPECT_EQ(find_dictionaries({user.path(), system.path(), system / "missing"}),
            (std::vector<std::string>{"en-x-odd", "en_GB", "en_US", "fr_FR"}));
  EXPECT_TRUE(find_dictionaries({}).empty());
}

// An exact match comes first, then the same language from other countries, then the others, each
// group in its given order. fr_CA is not installed, so fr_FR leads; pt_BR matches nothing and
// changes nothing.
TEST(Spelling, TheDesktopLanguageComesFirstThenItsVariantsThenTheRest) {
  const std::vector<std::string> installed{"de_DE", "en_AU", "en_GB", "en_US", "fr_FR"};
  struct Case {
    const char* desktop;
    std::vector<std::string> ordered;
  };
  const std::vector<Case> cases{
      {"en_GB", {"en_GB", "en_AU", "en_US", "de_DE", "fr_FR"}},
      {"fr_CA", {"fr_FR", "de_DE", "en_AU", "en_GB", "en_US"}},
      {"", {"de_DE", "en_AU", "en_GB", "en_US", "fr_FR"}},
      {"pt_BR", {"de_DE", "en_AU", "en_GB", "en_US", "fr_FR"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(order_languages(installed, c.desktop), c.ordered) << c.desktop;
}

// LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value counts as not set, as the
// fourth case shows. The encoding after "." and the modifier after "@" are cut off. The C and
// POSIX locales name no language.
TEST(Spelling, TheDesktopLanguageIsReadFromTheLocale) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* language;
  };
  const std::vector<Case> cases{
      {nullptr, nullptr, "en_GB.UTF-8", "en_GB"},
      {nullptr, "de_DE@euro", "en_GB.UTF-8", "de_DE"},
      {"fr_FR.UTF-8", "de_DE", "en_GB", "fr_FR"},
      {"", nullptr, "pt_BR", "pt_BR"},
      {nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // All three are set for every case, because a value left from the environment of the test run
    // could outrank the one under test.
    ScopedEnv all("LC_ALL", c.lc_all), messages("LC_MESSAGES", c.lc_messages), lang("LANG", c.lang);
    EXPECT_EQ(desktop_language(), c.language) << (c.lang ? c.lang : "(no LANG)");
  }
}

// The stored code is used only if it is in the list; otherwise the first entry is taken, so the
// caller must pass the list already ordered. An empty list gives an empty string, even with a
// stored language.
TEST(Spelling, TheStoredLanguageHoldsWhileInstalled) {
  const std::vector<std::string> ordered{"en_GB", "en_US"};
  EXPECT_EQ(chosen_language("en_US", ordered), "en_US");
  EXPECT_EQ(chosen_language("de_DE", ordered), "en_GB");
  EXPECT_EQ(chosen_language(std::nullopt, ordered), "en_GB");
  EXPECT_EQ(chosen_language("en_US", {}), "");
}

}  // namespace
}  // namespace penrook
