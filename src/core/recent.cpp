// File → Open Recent: the submenu built from the stored recent list, and the
// `add_recent` command that keeps that list.
#include <algorithm>
#include <string_view>

#include "menu.h"
#include "settings.h"

namespace penrook {

std::string recent_label(const std::string& path) {
  // The last component that names something; "." components and extra slashes say
  // nothing about the name, so they are passed over.
  std::string_view rest = path;
  std::string_view name;
  while (!rest.empty()) {
    const auto slash = rest.rfind('/');
    const std::string_view component =
        slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
    if (component.empty() || component == ".") continue;
    name = component;
    break;
  }
  if (name.empty() || name == "..") return path;
  return std::string(name);
}

MenuEntry build_open_recent(const std::vector<std::string>& recent) {
  MenuEntry submenu;
  submenu.kind = MenuEntry::Kind::kSubmenu;
  submenu.label = "Open Recent";

  if (recent.empty()) {
    MenuEntry none;
    none.kind = MenuEntry::Kind::kCommand;
    none.id = "recent_none";
    none.label = "No Recent Files";
    none.enabled = false;
    submenu.entries.push_back(std::move(none));
    return submenu;
  }

  const std::size_t shown = std::min(recent.size(), kRecentLimit);
  submenu.entries.reserve(shown + 2);
  for (std::size_t i = 0; i < shown; ++i) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::kCommand;
    entry.id = std::string(kRecentIdPrefix) + recent[i];
    entry.label = recent_label(recent[i]);
    submenu.entries.push_back(std::move(entry));
  }
  MenuEntry separator;
  separator.kind = MenuEntry::Kind::kSeparator;
  submenu.entries.push_back(std::move(separator));
  MenuEntry clear;
  clear.kind = MenuEntry::Kind::kCommand;
  clear.id = "clear_recent";
  clear.label = "Clear Menu";
  submenu.entries.push_back(std::move(clear));
  return submenu;
}

Status add_recent(Shell& shell, const std::string& path) {
  Settings settings = load_settings();
  std::erase(settings.recent, path);
  settings.recent.insert(settings.recent.begin(), path);
  if (settings.recent.size() > kRecentLimit) settings.recent.resize(kRecentLimit);

  // A list that could not be saved is not shown either: the bar keeps matching the file.
  if (Status saved = save_settings(settings); !saved) return saved;
  return build_menu(shell, settings.recent, settings.show_frontmatter);
}

}  // namespace penrook
