// Building the menu bar and dispatching its choices.
#pragma once

#include <string>
#include <vector>

#include "menu_model.h"
#include "result.h"
#include "shell.h"

namespace penrook {

// The whole bar for this recent list and View check mark.
MenuBar build_menu_model(const std::vector<std::string>& recent, bool show_frontmatter);

// Builds the bar and installs it through the shell, replacing the previous one.
Status build_menu(Shell& shell, const std::vector<std::string>& recent, bool show_frontmatter);

// The label of an Open Recent entry: the path's file name, or the whole path when it has none.
std::string recent_label(const std::string& path);

// One activation of a command or check item of the bar.
void handle_menu_event(Shell& shell, const std::string& id);

// The `add_recent` command: records `path` at the head of the recent list and rebuilds the bar.
Status add_recent(Shell& shell, const std::string& path);

}  // namespace penrook
