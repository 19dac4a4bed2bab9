// What each menu choice does, seen through a recording shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/menu/menu_dispatch.h"
#include "core/menu/menu_model.h"
#include "core/settings/settings.h"
#include "core/settings/ui_state.h"
#include "test_support.h"

namespace penrook {
namespace {

using testing::Events;
using testing::events;
using testing::FakeShell;
using testing::ScopedEnv;
using testing::TempDir;

// Looks at four of the recording shell's lists: events, window calls, menu bars and opened
// addresses. The spelling record is not among them, so tests that touch spelling compare it
// themselves.
void expect_untouched(const FakeShell& shell) {
  EXPECT_TRUE(shell.emitted.empty());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(shell.bars.empty());
  EXPECT_TRUE(shell.opened_urls.empty());
}

// Depth-first search in menu order, returning the first match or nullptr. A submenu's own id never
// matches, but its entries are still searched. The pointer refers into the vector passed in, so it
// holds only while that vector lives unchanged.
const MenuEntry* find_entry(const std::vector<MenuEntry>& entries, const std::string& id) {
  for (const MenuEntry& e : entries) {
    if (e.id == id && e.kind != MenuEntry::Kind::kSubmenu) return &e;
    if (const MenuEntry* inner = find_entry(e.entries, id)) return inner;
  }
  return nullptr;
}

// Tries the top-level submenus in order and stops at the first hit. The result points into the
// bar, so the bar has to outlive its use.
const MenuEntry* find_entry(const MenuBar& bar, const std::string& id) {
  for (const Submenu& s : bar.submenus)
    if (const MenuEntry* e = find_entry(s.entries, id)) return e;
  return nullptr;
}

TEST(MenuDispatch, DocumentCommandsGoToThePagesAsMenuEvents) {
  for (const char* id : {"new", "new_skill", "open", "save", "save_as", "save_pdf", "export_zip",
                         "print", "find", "replace"}) {
    SCOPED_TRACE(id);
    // A new shell for each id, so the exact comparison below also proves that one choice sends one
    // event and no more.
    FakeShell shell;
    handle_menu_event(shell, id);
    // The payload is compared as JSON text, quotes included: the id new is expected as "new" with
    // its quotation marks.
    EXPECT_EQ(events(shell), (Events{{"menu", "\"" + std::string(id) + "\""}}));
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(shell.bars.empty());
  }
}

// Each pair of choices must give one create and then one focus. The about and help_about ids share
// the window label about, so choosing one after the other focuses the open window instead of
// making a second.
TEST(MenuDispatch, AboutAndSettingsWindowsOpenOnceThenTakeTheFocus) {
  struct Case {
    const char* first;
    const char* second;
    const char* label;
  };
  for (const Case& c :
       {Case{"about", "about", "about"}, Case{"help_about", "help_about", "about"},
        Case{"about", "help_about", "about"}, Case{"settings", "settings", "settings"}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    FakeShell shell;
    shell.windows = {"main"};
    handle_menu_event(shell, c.first);
    handle_menu_event(shell, c.second);
    const std::string label = c.label;
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"create:" + label, "focus:" + label}));
    EXPECT_EQ(std::count(shell.windows.begin(), shell.windows.end(), label), 1);
    EXPECT_TRUE(shell.emitted.empty());
  }
}

// A window that cannot be created is left alone; the next choice simply tries again.
TEST(MenuDispatch, RefusedWindowCreationIsDropped) {
  // Records the attempt and fails without adding the label to the window list. The second choice
  // therefore finds no settings window to focus and has to ask for creation again.
  struct RefusingShell : FakeShell {
    Status create_window(const WindowSpec& spec) override {
      calls.push_back("create:" + std::string(spec.label));
      return Error{"no display"};
    }
  } shell;
  handle_menu_event(shell, "settings");
  handle_menu_event(shell, "settings");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"create:settings", "create:settings"}));
}

TEST(MenuDispatch, WebsiteOpensTheProductSiteAndTellsNoPage) {
  FakeShell shell;
  handle_menu_event(shell, "website");
  EXPECT_EQ(shell.opened_urls, std::vector<std::string>{"https://penrook.app"});
  EXPECT_TRUE(shell.emitted.empty());
}

// Only the first recent:: is cut off, so recent::recent::x sends recent::x, and a bare prefix
// sends an empty path. The rest goes out as a JSON string: quotation marks and backslashes gain a
// backslash, while the u with an umlaut stays as it is.
TEST(MenuDispatch, RecentEntrySendsItsPathUnchanged) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"recent::/docs/writer/SKILL.md", "\"/docs/writer/SKILL.md\""},
      {"recent::", "\"\""},
      {"recent::recent::x", "\"recent::x\""},
      {"recent::/gone/deleted.md", "\"/gone/deleted.md\""},
      {"recent::/a \"q\"\\b/\u00fcber.md", "\"/a \\\"q\\\"\\\\b/\u00fcber.md\""},
  };
  for (const auto& [id, payload] : cases) {
    SCOPED_TRACE(id);
    FakeShell shell;
    handle_menu_event(shell, id);
    EXPECT_EQ(events(shell), (Events{{"open-file", payload}}));
  }
}

// Ids match exactly: a capital letter, a trailing space or a single colon in place of two makes an
// id unknown. The last one is not valid UTF-8 and must be ignored like the others.
TEST(MenuDispatch, IdsOutsideTheTableDoNothing) {
  for (const std::string id : {"recent_none", "", "unknown", "NEW", "new ", "Recent::/a.md",
                               "recent:/a.md", "about_window", "\xff\xfe"}) {
    SCOPED_TRACE(id);
    FakeShell shell;
    handle_menu_event(shell, id);
    expect_untouched(shell);
  }
}

// Each test gets a private settings folder through $XDG_CONFIG_HOME.
class MenuDispatchSettings : public testing::PrivateSettingsTest {
 protected:
  // A settings file that can be read but not written.
  void make_settings_read_only() {
    // Replaces the whole permission set, which takes the owner's write bit away too. The file has
    // to exist by then, so settings are saved before this is called.
    std::filesystem::permissions(settings_path(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
  }

  // The index counts rebuilds, 0 being the bar set by the first choice that rebuilt the menu. A
  // bar without the item reads as unchecked.
  bool check_mark(std::size_t bar) {
    const MenuEntry* item = find_entry(shell_.bars.at(bar), "toggle_fm");
    return item != nullptr && item->checked;
  }

  // Reads the second top-level submenu of the bar and gathers the ids of entries in the submenus
  // directly inside it. It relies on that position, so reordering the top-level menus means
  // changing the index here.
  std::vector<std::string> recent_ids(std::size_t bar) {
    std::vector<std::string> ids;
    for (const MenuEntry& s : shell_.bars.at(bar).submenus.at(1).entries)
      if (s.kind == MenuEntry::Kind::kSubmenu)
        for (const MenuEntry& e : s.entries) ids.push_back(e.id);
    return ids;
  }
};

// With no file the details count as shown, so the first toggle stores false. The second starts
// from that stored false and returns to true, which shows that the choice is read back from the
// file.
TEST_F(MenuDispatchSettings, ToggleWithoutSettingsFileStartsFromDetailsShown) {
  handle_menu_event(shell_, "toggle_fm");
  EXPECT_FALSE(load_settings().show_frontmatter);
  ASSERT_EQ(shell_.bars.size(), 1u);
  EXPECT_FALSE(check_mark(0));
  EXPECT_EQ(events(shell_), (Events{{"set_frontmatter", "false"}}));

  handle_menu_event(shell_, "toggle_fm");
  EXPECT_TRUE(load_settings().show_frontmatter);
  ASSERT_EQ(shell_.bars.size(), 2u);
  EXPECT_TRUE(check_mark(1));
  EXPECT_EQ(events(shell_).back(),
            (std::pair<std::string, std::string>{"set_frontmatter", "true"}));
}

TEST_F(MenuDispatchSettings, ToggleKeepsTheOtherFieldsAndShowsTheStoredRecentList) {
  Settings stored;
  stored.sources = {"/skills"};
  stored.recent = {"/a.md", "/b.md"};
  stored.show_frontmatter = false;
  ASSERT_TRUE(save_settings(stored).ok());

  handle_menu_event(shell_, "toggle_fm");
  stored.show_frontmatter = true;
  // Compares the whole settings value, so a toggle that dropped the sources or the recent list
  // would fail here.
  EXPECT_EQ(load_settings(), stored);
  EXPECT_EQ(recent_ids(0),
            (std::vector<std::string>{"recent::/a.md", "recent::/b.md", "", "clear_recent"}));
  EXPECT_TRUE(check_mark(0));
}

// Nothing is kept between choices except through the file. When saving fails, each toggle starts
// again from shown and arrives at false, so both bars and both events agree instead of
// alternating.
TEST_F(MenuDispatchSettings, UnsavableToggleStillRebuildsAndEmitsTheSameValueEachTime) {
  block_settings_folder();
  handle_menu_event(shell_, "toggle_fm");
  handle_menu_event(shell_, "toggle_fm");
  ASSERT_EQ(shell_.bars.size(), 2u);
  EXPECT_FALSE(check_mark(0));
  EXPECT_FALSE(check_mark(1));
  EXPECT_EQ(events(shell_), (Events{{"set_frontmatter", "false"}, {"set_frontmatter", "false"}}));
}

// The save and the event do not depend on the rebuild: with the menu refused, the new value is
// still stored and sent.
TEST_F(MenuDispatchSettings, RefusedRebuildStillEmitsTheNewValue) {
  shell_.fail_menu = true;
  handle_menu_event(shell_, "toggle_fm");
  EXPECT_FALSE(load_settings().show_frontmatter);
  EXPECT_EQ(events(shell_), (Events{{"set_frontmatter", "false"}}));
}

// Clearing must leave the other fields alone: the hidden details stay stored and the new bar is
// drawn unchecked. No event goes to the pages.
TEST_F(MenuDispatchSettings, ClearMenuEmptiesTheWholeListAndShowsThePlaceholder) {
  Settings stored;
  stored.sources = {"/skills"};
  for (int i = 0; i < 12; ++i) stored.recent.push_back("/r" + std::to_string(i) + ".md");
  stored.show_frontmatter = false;
  ASSERT_TRUE(save_settings(stored).ok());

  handle_menu_event(shell_, "clear_recent");
  stored.recent.clear();
  EXPECT_EQ(load_settings(), stored);
  ASSERT_EQ(shell_.bars.size(), 1u);
  EXPECT_EQ(recent_ids(0), std::vector<std::string>{"recent_none"});
  EXPECT_FALSE(check_mark(0));
  EXPECT_TRUE(shell_.emitted.empty());
}

// The new bar has to show the emptied list even though that list could not be stored.
TEST_F(MenuDispatchSettings, UnsavableClearMenuStillShowsTheEmptySubmenu) {
  block_settings_folder();
  handle_menu_event(shell_, "clear_recent");
  ASSERT_EQ(shell_.bars.size(), 1u);
  EXPECT_EQ(recent_ids(0), std::vector<std::string>{"recent_none"});
  EXPECT_TRUE(shell_.emitted.empty());
}

TEST_F(MenuDispatchSettings, ReadOnlySettingsFileKeepsItsValuesAcrossToggleAndClear) {
  Settings stored;
  stored.recent = {"/a.md"};
  // Permission bits do not stop a user such as root from writing, and the results below hold only
  // if the saves fail.
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  ASSERT_TRUE(save_settings(stored).ok());
  make_settings_read_only();

  handle_menu_event(shell_, "toggle_fm");
  handle_menu_event(shell_, "clear_recent");
  handle_menu_event(shell_, "toggle_fm");

  // Each choice starts from the unchanged file. The first toggle shows the details unchecked;
  // clearing shows an empty list but the check mark is back; the last toggle brings /a.md back and
  // is unchecked again.
  EXPECT_EQ(load_settings(), stored);
  ASSERT_EQ(shell_.bars.size(), 3u);
  EXPECT_FALSE(check_mark(0));
  EXPECT_EQ(recent_ids(1), std::vector<std::string>{"recent_none"});
  EXPECT_TRUE(check_mark(1));
  EXPECT_EQ(recent_ids(2), (std::vector<std::string>{"recent::/a.md", "", "clear_recent"}));
  // Three choices but two events, since clearing the list sends none.
  EXPECT_EQ(events(shell_), (Events{{"set_frontmatter", "false"}, {"set_frontmatter", "false"}}));
}

// The choices kept in the state file: the outline, spelling as you type, the language.
class MenuDispatchState : public MenuDispatchSettings {
 protected:
  MenuDispatchState() { shell_.languages = {"en_GB", "en_US"}; }

  // Unlike check_mark, a missing item fails the test here, so an expected false cannot come from
  // an item that is not in the bar.
  bool checked(std::size_t bar, const std::string& id) {
    const MenuEntry* item = find_entry(shell_.bars.at(bar), id);
    EXPECT_NE(item, nullptr) << id;
    return item != nullptr && item->checked;
  }

  // The state folder is the settings folder: a plain file in its place blocks both.
  void block_state_folder() { block_settings_folder(); }
};

// With nothing stored the outline counts as hidden, so the first choice shows it and the second,
// reading the stored value, hides it.
TEST_F(MenuDispatchState, ShowOutlineFlipsTheStoredChoiceAndTellsThePages) {
  handle_menu_event(shell_, "toggle_outline");
  EXPECT_EQ(load_ui_state().show_outline, true);
  EXPECT_TRUE(checked(0, "toggle_outline"));
  EXPECT_EQ(events(shell_), (Events{{"set_outline", "true"}}));

  handle_menu_event(shell_, "toggle_outline");
  EXPECT_EQ(load_ui_state().show_outline, false);
  EXPECT_FALSE(checked(1, "toggle_outline"));
  EXPECT_EQ(events(shell_).back(), (std::pair<std::string, std::string>{"set_outline", "false"}));
  // Nothing else of the state or the settings moved.
  EXPECT_EQ(load_ui_state().dark_mode, std::nullopt);
  EXPECT_TRUE(shell_.spell_checking.empty());
}

TEST_F(MenuDispatchState, SpellCheckTurnsTheEngineOffAndOnInTheChosenLanguage) {
  UiState stored;
  stored.dark_mode = true;
  stored.spell_language = "en_US";
  ASSERT_TRUE(save_ui_state(stored).ok());

  handle_menu_event(shell_, "spell_check");
  EXPECT_EQ(load_ui_state().spell_check, false);
  EXPECT_FALSE(checked(0, "spell_check"));
  // The language keeps its check mark while checking is off, so turning it on again resumes in
  // en_US.
  EXPECT_TRUE(checked(0, "spell_lang::en_US"));
  handle_menu_event(shell_, "spell_check");
  EXPECT_EQ(load_ui_state().spell_check, true);
  EXPECT_TRUE(checked(1, "spell_check"));
  EXPECT_EQ(shell_.spell_checking, (std::vector<std::string>{"off en_US", "on en_US"}));
  EXPECT_EQ(load_ui_state().dark_mode, true);
  EXPECT_TRUE(shell_.emitted.empty());
}

// An installed language is stored, checked in the menu, passed to the engine and announced to the
// editor.
TEST_F(MenuDispatchState, ALanguageIsChosenOnlyWhileItsDictionaryIsInstalled) {
  handle_menu_event(shell_, "spell_lang::en_US");
  EXPECT_EQ(load_ui_state().spell_language, "en_US");
  EXPECT_TRUE(checked(0, "spell_lang::en_US"));
  EXPECT_FALSE(checked(0, "spell_lang::en_GB"));
  EXPECT_EQ(shell_.spell_checking, std::vector<std::string>{"on en_US"});
  // The editor hears of the language, for the script it checks.
  EXPECT_EQ(testing::events(shell_), (testing::Events{{"spelling-language", "\"en_US\""}}));

  for (const char* id : {"spell_lang::de_DE", "spell_lang::", "spell_lang_none"}) {
    SCOPED_TRACE(id);
    handle_menu_event(shell_, id);
    EXPECT_EQ(load_ui_state().spell_language, "en_US");
    // The shell is shared with the first choice, so a count of one means that the refused id added
    // nothing.
    EXPECT_EQ(shell_.bars.size(), 1u);
    EXPECT_EQ(shell_.spell_checking.size(), 1u);
    EXPECT_EQ(shell_.emitted.size(), 1u);
  }
}

// Each choice starts from the defaults again: the outline goes from hidden to shown twice, and
// spelling goes from on to off. With no language stored, the engine is told en_GB.
TEST_F(MenuDispatchState, AnUnsavableChoiceStillShowsAndActsOnTheNewValueEachTime) {
  block_state_folder();
  handle_menu_event(shell_, "toggle_outline");
  handle_menu_event(shell_, "toggle_outline");
  handle_menu_event(shell_, "spell_check");
  ASSERT_EQ(shell_.bars.size(), 3u);
  EXPECT_TRUE(checked(0, "toggle_outline"));
  EXPECT_TRUE(checked(1, "toggle_outline"));
  EXPECT_FALSE(checked(2, "spell_check"));
  EXPECT_EQ(events(shell_), (Events{{"set_outline", "true"}, {"set_outline", "true"}}));
  EXPECT_EQ(shell_.spell_checking, std::vector<std::string>{"off en_GB"});
}

}  // namespace
}  // namespace penrook
