/*
 * Keeps the recent files newest first and turns them into menu entries. add_recent changes the
 * stored list, saves it and rebuilds the bar, which calls build_open_recent for the new submenu.
 */
#include "core/menu/open_recent.h"

#include <algorithm>

#include "core/base/translation.h"
#include "core/files/file_io.h"
#include "core/menu/menu_ids.h"
#include "core/settings/settings.h"

namespace penrook {

std::string recent_label(const std::string& path) {
  const auto name = last_path_component(path);
  return name ? std::string(*name) : path;
}

MenuEntry build_open_recent(const std::vector<std::string>& recent) {
  std::vector<MenuEntry> entries;
  if (recent.empty()) {
    MenuEntry none = MenuEntry::command(kNoRecentId, _("No Recent Files"));
    none.enabled = false;
    entries.push_back(std::move(none));
    return MenuEntry::submenu(_("Open Recent"), std::move(entries));
  }

  // The stored list may be longer than the limit, as nothing here trims it on loading.
  const std::size_t shown = std::min(recent.size(), kRecentLimit);
  // Two more places for the separator and Clear Menu.
  entries.reserve(shown + 2);
  for (std::size_t i = 0; i < shown; ++i) {
    entries.push_back(
        MenuEntry::command(std::string(kRecentIdPrefix) + recent[i], recent_label(recent[i])));
  }
  entries.push_back(MenuEntry::separator());
  entries.push_back(MenuEntry::command(MenuCommand::kClearRecent, _("Clear Menu")));
  return MenuEntry::submenu(_("Open Recent"), std::move(entries));
}

Status add_recent(Shell& shell, const std::string& path) {
  Settings settings = load_settings();
  // Erasing first keeps a path from appearing twice: adding b to a, b, c gives b, a, c. A new path
  // on a full list makes eleven, and the last is cut.
  std::erase(settings.recent, path);
  settings.recent.insert(settings.recent.begin(), path);
  if (settings.recent.size() > kRecentLimit) settings.recent.resize(kRecentLimit);

  // A list that could not be saved is not shown either: the bar keeps matching the file.
  if (Status saved = save_settings(settings); !saved) return saved;
  return build_menu(shell, settings.recent, settings.show_frontmatter);
}

}  // namespace penrook
