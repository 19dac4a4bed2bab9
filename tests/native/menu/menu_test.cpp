// The menu bar model, the Open Recent submenu and the `add_recent` command.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/menu/menu_model.h"
#include "core/menu/open_recent.h"
#include "core/settings/settings.h"
#include "core/settings/ui_state.h"
#include "test_support.h"

namespace penrook {
namespace {

using testing::FakeShell;
using testing::ScopedEnv;
using testing::TempDir;
using Kind = MenuEntry::Kind;

// One entry as a line of text, so a whole menu compares as a table.
std::string describe(const MenuEntry& e) {
  // Each kind prints only the fields that matter for it. A command keeps its brackets even without
  // an accelerator, as in "command about About PenRook []", so the expected tables must carry the
  // empty pair.
  switch (e.kind) {
    case Kind::kSeparator:
      return "---";
    case Kind::kSubmenu:
      // Only the label is printed and the nested entries are left out. A change inside Open Recent
      // or Spelling therefore does not show in the table of the parent menu, and those submenus
      // are compared by their own tests.
      return "submenu " + e.label;
    case Kind::kStandard:
      // The role appears as its enumerator's number. The id and the enabled flag are not printed,
      // so a standard entry that differs only in those compares as equal.
      return "standard#" + std::to_string(static_cast<int>(e.role)) + " " + e.label + " [" +
             e.accelerator + "]";
    case Kind::kCheck:
      // The order is id, label, disabled, mark, accelerator. Unlike a command, a check without an
      // accelerator gets no brackets: "check toggle_fm Show Skill Details checked" against "check
      // toggle_outline Show Outline unchecked [CmdOrCtrl+Shift+O]".
      return "check " + e.id + " " + e.label + (e.enabled ? "" : " disabled") +
             (e.checked ? " checked" : " unchecked") +
             (e.accelerator.empty() ? "" : " [" + e.accelerator + "]");
    case Kind::kCommand:
      return "command " + e.id + " " + e.label + " [" + e.accelerator + "]" +
             (e.enabled ? "" : " disabled");
  }
  // Reached only when the kind holds a value outside the cases above. Having no default label lets
  // the compiler warn when a new kind has no case here.
  return "?";
}

// One string for each entry, in menu order, so a failed comparison names the entry that differs
// instead of printing two whole menus as one text.
std::vector<std::string> describe(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> lines;
  for (const MenuEntry& e : entries) lines.push_back(describe(e));
  return lines;
}

// Builds the same prefix that describe() writes for a standard entry. The expected tables go
// through it, so renumbering StandardRole does not break them, while a change to the prefix must
// be made in both places.
std::string role(StandardRole r) {
  return "standard#" + std::to_string(static_cast<int>(r));
}

// Index 1 is the File menu, as the order test below pins down; at() throws if the bar has fewer
// than two menus. The result refers into the bar, so the bar must live as long as the reference is
// used.
const MenuEntry& open_recent(const MenuBar& bar) {
  // Static, so that the reference returned after a failed search stays valid once the function has
  // ended.
  static const MenuEntry missing;
  for (const MenuEntry& e : bar.submenus.at(1).entries)
    if (e.kind == Kind::kSubmenu && e.label == "Open Recent") return e;
  // ADD_FAILURE records the failure without leaving the function, which still has to return
  // something. The calling test goes on with the blank entry.
  ADD_FAILURE() << "File has no Open Recent submenu";
  return missing;
}

// Looks only at the direct entries of each menu, not inside nested submenus: toggle_fm and
// toggle_outline are found, but spell_check, which sits in Edit's Spelling submenu, is not. The
// pointer refers into the bar and is null when no check has the id.
const MenuEntry* find_check(const MenuBar& bar, const std::string& id) {
  for (const Submenu& s : bar.submenus)
    for (const MenuEntry& e : s.entries)
      if (e.kind == Kind::kCheck && e.id == id) return &e;
  return nullptr;
}

// Counts from 1, and each path has its own folder but the same file name: n = 2 gives
// /docs/1/SKILL.md and /docs/2/SKILL.md. The labels in the menu are then all alike, and only the
// ids show which path an entry stands for.
std::vector<std::string> numbered_paths(int n) {
  std::vector<std::string> paths;
  for (int i = 1; i <= n; ++i) paths.push_back("/docs/" + std::to_string(i) + "/SKILL.md");
  return paths;
}

// With no recent files, the details flag on and the choices left at their defaults, this pins
// titles, order, ids, labels and accelerators. Adding, moving or renaming an entry means editing
// the table here.
TEST(MenuModel, EverySubmenuHoldsItsEntriesInOrder) {
  const MenuBar bar = build_menu_model({}, true);

  struct Expected {
    std::string title;
    std::vector<std::string> entries;
  };
  const std::vector<Expected> expected{
      {"PenRook",
       {"command about About PenRook []", "---", "command settings Settings\u2026 [CmdOrCtrl+,]",
        "---", role(StandardRole::kQuit) + " Quit PenRook [CmdOrCtrl+Q]"}},
      {"File",
       {"command new New [CmdOrCtrl+N]", "command new_skill New Skill\u2026 [CmdOrCtrl+Shift+N]",
        "command open Open\u2026 [CmdOrCtrl+O]", "submenu Open Recent", "---",
        "command save Save [CmdOrCtrl+S]", "command save_as Save As\u2026 [CmdOrCtrl+Shift+S]",
        "command save_pdf Save as PDF\u2026 [CmdOrCtrl+Shift+P]",
        "command export_zip Export Skill as ZIP\u2026 []", "---",
        "command print Print\u2026 [CmdOrCtrl+P]", "---",
        role(StandardRole::kCloseWindow) + " Close Window [CmdOrCtrl+W]"}},
      {"Edit",
       {role(StandardRole::kUndo) + " Undo [CmdOrCtrl+Z]",
        role(StandardRole::kRedo) + " Redo [CmdOrCtrl+Shift+Z]", "---",
        role(StandardRole::kCut) + " Cut [CmdOrCtrl+X]",
        role(StandardRole::kCopy) + " Copy [CmdOrCtrl+C]",
        role(StandardRole::kPaste) + " Paste [CmdOrCtrl+V]",
        role(StandardRole::kSelectAll) + " Select All [CmdOrCtrl+A]", "---",
        "command find Find\u2026 [CmdOrCtrl+F]",
        "command replace Find and Replace\u2026 [CmdOrCtrl+R]", "---", "submenu Spelling"}},
      {"View",
       {"check toggle_fm Show Skill Details checked",
        "check toggle_outline Show Outline unchecked [CmdOrCtrl+Shift+O]", "---",
        role(StandardRole::kToggleFullScreen) + " Toggle Full Screen [F11]"}},
      {"Help", {"command help_about About PenRook []", "command website Visit penrook.app []"}},
  };

  // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(bar.submenus.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(bar.submenus[i].title, expected[i].title);
    EXPECT_EQ(describe(bar.submenus[i].entries), expected[i].entries);
  }
}

// The second argument of build_menu_model becomes the mark of toggle_fm. Hiding the details must
// clear the mark without greying the entry out, or the user could not turn them on again.
TEST(MenuModel, ViewCheckMarkFollowsTheFlagAndStaysEnabled) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    const MenuBar bar = build_menu_model({}, shown);
    const MenuEntry* item = find_check(bar, "toggle_fm");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checked, shown);
    EXPECT_TRUE(item->enabled);
  }
}

// Covers both outcomes of build_menu with one shell: first the bar is accepted and recorded, then
// the shell refuses and its error text comes back unchanged.
TEST(MenuModel, BuildMenuInstallsTheModelOrReturnsTheShellError) {
  const std::vector<std::string> recent{"/a/x.md"};
  FakeShell shell;
  ASSERT_TRUE(build_menu(shell, recent, false).ok());
  ASSERT_EQ(shell.bars.size(), 1u);
  // The second bar is a temporary that ends with this statement. That is enough, because
  // describe() copies everything into strings before the comparison.
  EXPECT_EQ(describe(open_recent(shell.bars[0]).entries),
            describe(open_recent(build_menu_model(recent, false)).entries));
  EXPECT_FALSE(find_check(shell.bars[0], "toggle_fm")->checked);

  shell.fail_menu = true;
  const Status refused = build_menu(shell, {}, true);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "menu bar refused");
  // Still the one bar from the first call: a refused menu does not replace or add to what was
  // installed.
  EXPECT_EQ(shell.bars.size(), 1u);
}

// Takes a plain list of entries instead of a bar, so it can be applied again to its own result:
// Edit's entries give Spelling, and Spelling's entries give Language. It matches by label and
// returns the first hit.
const MenuEntry& submenu_of(const std::vector<MenuEntry>& entries, const std::string& label) {
  static const MenuEntry missing;
  for (const MenuEntry& e : entries)
    if (e.kind == Kind::kSubmenu && e.label == label) return e;
  ADD_FAILURE() << "no submenu " << label;
  return missing;
}

// The name becomes the last part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and must be unique within the suite.
struct SpellingCase {
  const char* name;
  MenuChoices choices;
  std::vector<std::string> spelling;
  std::vector<std::string> language;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const SpellingCase& c, std::ostream* os) {
  *os << c.name;
}

class SpellingMenu : public ::testing::TestWithParam<SpellingCase> {};

// Index 2 is the Edit menu. The Language submenu is compared separately, since describe() shows it
// in the Spelling list only as a label.
TEST_P(SpellingMenu, HoldsTheCheckAndOneMarkedLanguage) {
  const MenuBar bar = build_menu_model({}, true, GetParam().choices);
  const MenuEntry& spelling = submenu_of(bar.submenus.at(2).entries, "Spelling");
  EXPECT_EQ(describe(spelling.entries), GetParam().spelling);
  EXPECT_EQ(describe(submenu_of(spelling.entries, "Language").entries), GetParam().language);
}

// The first case leaves all choices at their defaults: checking is on, but with no dictionaries
// the Language submenu holds one disabled placeholder. In the second, the code equal to the chosen
// language gets the mark, so en_US is checked although en_GB stands first.
INSTANTIATE_TEST_SUITE_P(
    Choices, SpellingMenu,
    ::testing::Values(
        SpellingCase{
            "OnByDefaultWithoutDictionaries",
            {},
            {"check spell_check Check Spelling While Typing checked", "---", "submenu Language"},
            {"command spell_lang_none No Dictionaries Installed [] disabled"}},
        // The list keeps the order it is given (the desktop's language first); codes
        // the name table does not know show as they are.
        SpellingCase{
            "OffWithTheChosenLanguageMarked",
            {.spell_check = false, .languages = {"en_GB", "en_US", "xx_YY"}, .language = "en_US"},
            {"check spell_check Check Spelling While Typing unchecked", "---", "submenu Language"},
            {"check spell_lang::en_GB English (United Kingdom) unchecked",
             "check spell_lang::en_US English (United States) checked",
             "check spell_lang::xx_YY xx_YY unchecked"}}),
    [](const auto& info) { return std::string(info.param.name); });

// MenuChoices::from joins the stored state with the installed dictionaries. The language has to be
// one of the installed ones, so the stored value is used only if it is found in that list.
TEST(MenuModel, ChoicesComeFromTheStateWithTheirDefaults) {
  const std::vector<std::string> installed{"en_GB", "en_US"};
  // A fresh state stores no language, which leaves the choice to the order of the installed list.
  const MenuChoices fresh = MenuChoices::from(UiState{}, installed);
  EXPECT_TRUE(fresh.spell_check);
  EXPECT_FALSE(fresh.show_outline);
  EXPECT_EQ(fresh.language, "en_GB");  // the first: the desktop's

  UiState state;
  state.spell_check = false;
  state.show_outline = true;
  state.spell_language = "en_US";
  const MenuChoices chosen = MenuChoices::from(state, installed);
  EXPECT_FALSE(chosen.spell_check);
  EXPECT_TRUE(chosen.show_outline);
  EXPECT_EQ(chosen.language, "en_US");
  // The chosen values must also reach the menu: show_outline set in the state ends up as the mark
  // of toggle_outline.
  EXPECT_TRUE(find_check(build_menu_model({}, true, chosen), "toggle_outline")->checked);

  // A stored language whose dictionary is gone falls back to the first installed.
  state.spell_language = "de_DE";
  EXPECT_EQ(MenuChoices::from(state, installed).language, "en_GB");
}

struct OpenRecentCase {
  const char* name;
  std::vector<std::string> recent;
  std::vector<std::string> entries;
};

void PrintTo(const OpenRecentCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenRecent : public ::testing::TestWithParam<OpenRecentCase> {};

// Goes through the whole menu model, so the limit of ten and the closing Clear Menu entry are
// checked as the user would see them.
TEST_P(OpenRecent, ListsTheFirstTenThenClearMenu) {
  const MenuBar bar = build_menu_model(GetParam().recent, true);
  EXPECT_EQ(describe(open_recent(bar).entries), GetParam().entries);
}

// The lines expected for numbered_paths(n): one command for each path, then the separator and
// Clear Menu, so n = 10 gives 12 lines.
std::vector<std::string> recent_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("command recent::/docs/" + std::to_string(i) + "/SKILL.md SKILL.md []");
  lines.push_back("---");
  lines.push_back("command clear_recent Clear Menu []");
  return lines;
}

// Ten and twelve paths share one expectation: the menu cuts at ten, and paths 11 and 12 do not
// appear. The empty list has neither separator nor Clear Menu, only the disabled placeholder.
INSTANTIATE_TEST_SUITE_P(
    Lists, OpenRecent,
    ::testing::Values(
        OpenRecentCase{"Empty", {}, {"command recent_none No Recent Files [] disabled"}},
        // The id carries the path verbatim, even where it holds the prefix again.
        OpenRecentCase{"One",
                       {"/tmp/a b/recent::x/Notes \"1\".md"},
                       {"command recent::/tmp/a b/recent::x/Notes \"1\".md Notes \"1\".md []",
                        "---", "command clear_recent Clear Menu []"}},
        OpenRecentCase{"Ten", numbered_paths(10), recent_lines(10)},
        OpenRecentCase{"TwelveShowsTheFirstTen", numbered_paths(12), recent_lines(10)}),
    [](const auto& info) { return std::string(info.param.name); });

// Trailing slashes and "." parts are skipped to reach the last real name, so "writer/./" gives
// "writer". If that name is "..", or nothing is left as in "/", the whole path is the label.
// "..hidden" is an ordinary name.
TEST(RecentLabel, IsTheFileNameOrTheWholePath) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/docs/skills/writer/SKILL.md", "SKILL.md"},
      {"/docs/skills/writer/", "writer"},
      {"/docs/skills/writer//", "writer"},
      {"/docs/skills/writer/.", "writer"},
      {"/docs/skills/writer/./", "writer"},
      {"/docs/skills/writer/..", "/docs/skills/writer/.."},
      {"/docs/skills/writer/../", "/docs/skills/writer/../"},
      {"/docs/..hidden", "..hidden"},
      {"/docs/.notes", ".notes"},
      {"/", "/"},
      {"//", "//"},
      {"", ""},
      {".", "."},
      {"notes.md", "notes.md"},
      {"/Caf\u00e9/\u00fcber.md", "\u00fcber.md"},
  };
  for (const auto& [path, label] : cases) EXPECT_EQ(recent_label(path), label) << path;
}

// A private settings folder for each test: $XDG_CONFIG_HOME points into a fresh folder.
class AddRecent : public testing::PrivateSettingsTest {
 protected:
  // Writes the settings a test starts from. The sources entry is there so that tests can see
  // whether add_recent keeps the fields it does not change. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void store(const std::vector<std::string>& recent, bool show_frontmatter = true) {
    Settings s;
    s.sources = {"/skills"};
    s.recent = recent;
    s.show_frontmatter = show_frontmatter;
    ASSERT_TRUE(save_settings(s).ok());
  }
};

TEST_F(AddRecent, ListedPathMovesToTheFrontWithoutDroppingAny) {
  std::vector<std::string> ten = numbered_paths(10);
  // The flag is stored as false, which is not its default, so the later checks can tell a kept
  // value from a reset one.
  store(ten, false);
  ASSERT_TRUE(add_recent(shell_, ten[3]).ok());

  // ten[3] is /docs/4/SKILL.md, so the order becomes 4, 1, 2, 3, 5 to 10. The old place is erased
  // before the insert at the front; the other way round, index 3 would name a different path.
  std::vector<std::string> expected = ten;
  expected.erase(expected.begin() + 3);
  expected.insert(expected.begin(), ten[3]);
  const Settings saved = load_settings();
  EXPECT_EQ(saved.recent, expected);
  EXPECT_EQ(saved.sources, std::vector<std::string>{"/skills"});
  EXPECT_FALSE(saved.show_frontmatter);

  ASSERT_EQ(shell_.bars.size(), 1u);
  EXPECT_EQ(open_recent(shell_.bars[0]).entries[0].id, "recent::" + ten[3]);
  // The rebuilt bar takes the details mark from the stored settings, not from a default.
  EXPECT_FALSE(find_check(shell_.bars[0], "toggle_fm")->checked);
}

// The list holds the newest path first, so a new path on a full list pushes out the last one, here
// /docs/10/SKILL.md.
TEST_F(AddRecent, EleventhPathDropsTheOldest) {
  std::vector<std::string> ten = numbered_paths(10);
  store(ten);
  ASSERT_TRUE(add_recent(shell_, "/new.md").ok());

  std::vector<std::string> expected{"/new.md"};
  expected.insert(expected.end(), ten.begin(), ten.end() - 1);
  EXPECT_EQ(load_settings().recent, expected);
}

// The reopened path is the twelfth. It moves to the front, paths 1 to 9 follow, and 10 and 11 fall
// off the end.
TEST_F(AddRecent, StoredListLongerThanTenIsCutToTen) {
  store(numbered_paths(12));
  ASSERT_TRUE(add_recent(shell_, "/docs/12/SKILL.md").ok());

  std::vector<std::string> expected{"/docs/12/SKILL.md"};
  for (int i = 1; i <= 9; ++i) expected.push_back("/docs/" + std::to_string(i) + "/SKILL.md");
  EXPECT_EQ(load_settings().recent, expected);
}

// Even when the stored order does not change, the bar is installed again, so callers can count on
// one rebuild for each successful call.
TEST_F(AddRecent, FirstPathAgainKeepsTheOrderAndStillRebuilds) {
  store({"/a.md", "/b.md"});
  ASSERT_TRUE(add_recent(shell_, "/a.md").ok());
  EXPECT_EQ(load_settings().recent, (std::vector<std::string>{"/a.md", "/b.md"}));
  EXPECT_EQ(shell_.bars.size(), 1u);
}

// Paths are compared as plain text, without folding case or normalising slashes. The two calls put
// two new entries in front, the later one first.
TEST_F(AddRecent, PathsDifferingInCaseOrTrailingSlashAreDifferentEntries) {
  store({"/docs/skill.md", "/docs/dir"});
  ASSERT_TRUE(add_recent(shell_, "/docs/SKILL.md").ok());
  ASSERT_TRUE(add_recent(shell_, "/docs/dir/").ok());
  EXPECT_EQ(load_settings().recent, (std::vector<std::string>{"/docs/dir/", "/docs/SKILL.md",
                                                              "/docs/skill.md", "/docs/dir"}));
}

// The third content is valid JSON, but sources has the wrong type. The file is then dropped as a
// whole: its show_frontmatter of false is ignored too and the default of true comes back.
TEST_F(AddRecent, MissingOrDamagedFileStartsFromTheDefaults) {
  for (const std::optional<std::string>& content :
       {std::optional<std::string>{}, std::optional<std::string>{"{\"recent\": [\"/old.md\"],"},
        std::optional<std::string>{"{\"sources\": \"/x\", \"show_frontmatter\": false}"}}) {
    SCOPED_TRACE(content.value_or("(no file)"));
    // Clears what the previous round saved, or its list would carry over. Removing a file that is
    // not there is no error.
    std::filesystem::remove(settings_path());
    if (content) testing::write_text(settings_path(), *content);

    ASSERT_TRUE(add_recent(shell_, "/opened.md").ok());
    const Settings saved = load_settings();
    EXPECT_EQ(saved.recent, std::vector<std::string>{"/opened.md"});
    EXPECT_TRUE(saved.sources.empty());
    EXPECT_TRUE(saved.show_frontmatter);
  }
}

// Saving comes before the menu, so a failed save ends the command early and the old bar stays.
TEST_F(AddRecent, SaveFailureIsReturnedAndTheBarIsNotRebuilt) {
  block_settings_folder();
  const Status status = add_recent(shell_, "/opened.md");
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.error().empty());
  EXPECT_TRUE(shell_.bars.empty());
}

// The counterpart to the failed save: the list is already on disk when the shell refuses the bar.
// An error from add_recent therefore does not mean that nothing was stored.
TEST_F(AddRecent, RebuildFailureIsReturnedAfterTheListIsSaved) {
  shell_.fail_menu = true;
  const Status status = add_recent(shell_, "/opened.md");
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "menu bar refused");
  EXPECT_EQ(load_settings().recent, std::vector<std::string>{"/opened.md"});
}

}  // namespace
}  // namespace penrook
