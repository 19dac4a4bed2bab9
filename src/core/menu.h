// Building the menu bar and dispatching its choices.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "menu_model.h"
#include "result.h"
#include "shell.h"

namespace penrook {

// Open Recent lists at most this many files, and `add_recent` keeps no more.
inline constexpr std::size_t kRecentLimit = 10;

// The id of an Open Recent entry is this prefix followed by the path, unchanged.
inline constexpr std::string_view kRecentIdPrefix = "recent::";

// The whole bar for this recent list and View check mark.
MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter);

// Builds the bar and installs it through the shell, replacing the previous one.
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter);

// File → Open Recent for this list: its first entries, a separator and Clear Menu,
// or only the disabled "No Recent Files" when the list is empty.
MenuEntry build_open_recent(const std::vector<std::string>& recent);

// The label of an Open Recent entry: the path's file name, or the whole path when it has none.
std::string recent_label(const std::string& path);

// One activation of a command or check item of the bar.
void handle_menu_event(Shell& shell, const std::string& id);

// The `add_recent` command: records `path` at the head of the recent list and rebuilds the bar.
Status add_recent(Shell& shell, const std::string& path);

}  // namespace penrook
