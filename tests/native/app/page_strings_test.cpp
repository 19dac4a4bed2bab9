// The texts in the user's language, from the catalogues the build compiles: the native
// part's (with context where a word needs it) and the table handed to the pages, with
// the language's plural forms and its tag; English, with no catalogue, hands nothing.
#include "core/app/page_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/check_report.h"
#include "core/base/translation.h"

namespace penrook {
namespace {

struct LanguageCase {
  const char* language;
  const char* locale;
  const char* tag;
  const char* open;      // "Open…"
  const char* view;      // the menu "View"
  const char* search;    // the settings page's "Search"
  const char* problems;  // "{count} problem", its one form
};

void speak(const char* language, const char* locale) {
  setenv("LANGUAGE", language, 1);
  setenv("LANG", locale, 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  start_translations(PENROOK_TEST_LOCALE_FOLDER);
}

TEST(Translations, EachLanguageOfTheCatalogue) {
  const LanguageCase cases[] = {
      {"zh_CN", "zh_CN.UTF-8", "zh-CN", "打开…", "视图", "搜索", "{count} 个问题"},
      {"ja", "ja_JP.UTF-8", "ja", "開く…", "表示", "検索", "{count} 件の問題"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    speak(c.language, c.locale);
    ASSERT_EQ(translation_language(), c.language) << "is the locale " << c.locale << " made?";
    EXPECT_STREQ(_("Open\u2026"), c.open);
    EXPECT_STREQ(C_("menu", "View"), c.view);
    // A text the catalogue does not hold shows as it is.
    EXPECT_STREQ(_("not a text of the program"), "not a text of the program");
    EXPECT_STREQ(C_("menu", "not a text of the program"), "not a text of the program");

    const nlohmann::json pages = page_strings();
    EXPECT_EQ(pages["lang"], c.tag);
    EXPECT_EQ(pages["plural"], "0");
    EXPECT_EQ(pages["strings"]["Search"], c.search);
    // One form in these languages: the one sample is the count 0.
    EXPECT_EQ(pages["plurals"][std::string("{count} problem") + '\0' + "{count} problems"],
              nlohmann::json::array({nlohmann::json::array({0, c.problems})}));
    // Only the pages' texts travel: a menu label is the native part's alone.
    EXPECT_FALSE(pages["strings"].contains("Toggle Full Screen"));
  }
}

// penrook check: the summary for people in the language, with its counts; the problem
// lines keep the words that tools read.
TEST(Translations, TheCheckSummaryIsSaidInTheLanguage) {
  CheckSummary summary;
  summary.files = 2;
  summary.problems.push_back(
      {"a/SKILL.md", 3, {"name-missing", SkillSeverity::error, "name", "A name is required."}});
  speak("ja", "ja_JP.UTF-8");
  EXPECT_EQ(check_text_report(summary, false),
            "a/SKILL.md:3: error name-missing: A name is required.\n"
            "2 個のファイルをチェック: エラー 1 件, 警告 0 件.\n");
  speak("", "C.UTF-8");
  EXPECT_EQ(check_text_report(summary, false),
            "a/SKILL.md:3: error name-missing: A name is required.\n"
            "2 files checked: 1 error, 0 warnings.\n");
}

TEST(Translations, EnglishHandsThePagesNothing) {
  speak("", "C.UTF-8");
  EXPECT_EQ(translation_language(), "");
  EXPECT_TRUE(page_strings().is_null());
  EXPECT_STREQ(_("Open\u2026"), "Open\u2026");
}

TEST(Translations, ThePseudoLanguageHasEnglishPluralsAndNoRegion) {
  speak("en@pseudo", "C.UTF-8");
  if (translation_language().empty()) speak("en@pseudo", "en_US.UTF-8");
  ASSERT_EQ(translation_language(), "en@pseudo");
  const nlohmann::json pages = page_strings();
  EXPECT_EQ(pages["lang"], "en");
  EXPECT_EQ(pages["plural"], "(n != 1)");
  const auto& samples =
      pages["plurals"][std::string("{count} problem") + '\0' + "{count} problems"];
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0][0], 0);  // the count 0 takes the form of many
  EXPECT_EQ(samples[1][0], 1);
}

}  // namespace
}  // namespace penrook
