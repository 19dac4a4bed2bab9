// The one table of menu ids against its three readers: the menu model that builds the
// bar, the dispatcher that acts on a choice, and the editor page's router.
#include "core/menu/menu_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/menu/menu_dispatch.h"
#include "core/menu/menu_model.h"
#include "test_support.h"

#ifndef PENROOK_PAGE_MENU_ROUTER
#error "PENROOK_PAGE_MENU_ROUTER must name the page script that routes menu ids"
#endif

namespace penrook {
namespace {

using testing::FakeShell;
using testing::ScopedEnv;
using testing::TempDir;

void collect_items(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& out) {
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::kCommand || e.kind == MenuEntry::Kind::kCheck) out.push_back(&e);
    collect_items(e.entries, out);
  }
}

// Every command and check item of both forms of the bar: with an empty Open Recent
// and with one file in it (which adds its entry and Clear Menu).
class MenuIds : public ::testing::Test {
 protected:
  MenuIds() {
    for (const MenuBar& bar : bars_)
      for (const Submenu& submenu : bar.submenus) collect_items(submenu.entries, items_);
  }

  std::set<std::string> model_ids() const {
    std::set<std::string> ids;
    for (const MenuEntry* item : items_) ids.insert(item->id);
    return ids;
  }

  const MenuBar bars_[2] = {build_menu_model({}, true), build_menu_model({"/docs/a.md"}, false)};
  std::vector<const MenuEntry*> items_;
};

TEST_F(MenuIds, EveryEnabledItemOfTheModelIsHandled) {
  // Some choices rewrite the settings; they do it in a private folder.
  TempDir home;
  ScopedEnv home_env("HOME", home.str().c_str());
  ScopedEnv config_env("XDG_CONFIG_HOME", (home.path() / "config").c_str());
  for (const MenuEntry* item : items_) {
    SCOPED_TRACE(item->id);
    FakeShell shell;
    shell.windows = {"main"};
    handle_menu_event(shell, item->id);
    const bool handled = !shell.emitted.empty() || !shell.calls.empty() || !shell.bars.empty() ||
                         !shell.opened_urls.empty();
    // A disabled item can never be chosen, so only it may go unhandled.
    EXPECT_EQ(handled, item->enabled)
        << (item->enabled ? "the dispatcher ignores this item" : "a disabled item acts");
  }
}

TEST_F(MenuIds, EveryIdOfTheTableIsInTheModel) {
  const std::set<std::string> ids = model_ids();
  for (const MenuId& entry : kMenuIds) EXPECT_TRUE(ids.contains(std::string(entry.id))) << entry.id;
}

std::vector<std::string> page_ids_of_table() {
  std::vector<std::string> ids;
  for (const MenuId& entry : kMenuIds)
    if (entry.action == MenuAction::kPage) ids.emplace_back(entry.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The ids of the `case '<id>':` lines of the page script that routes menu events.
std::vector<std::string> page_router_ids() {
  const std::filesystem::path script = PENROOK_PAGE_MENU_ROUTER;
  EXPECT_TRUE(std::filesystem::is_regular_file(script)) << script << " is missing";
  const std::string text = testing::read_text(script);
  static const std::regex kCase(R"(\bcase\s*(['"])([^'"]*)\1\s*:)");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kCase);
       it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[2]);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(PageMenuRouter, RoutesExactlyThePageIdsOfTheTable) {
  EXPECT_EQ(page_router_ids(), page_ids_of_table()) << "router: " << PENROOK_PAGE_MENU_ROUTER;
}

}  // namespace
}  // namespace penrook
