// Turns the core's menu model into a GMenu bar with application actions.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "core/base/result.h"
#include "core/menu/menu_model.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

struct MenuHandlers {
  std::function<void(const std::string& id)> command;  // command and check items
  std::function<void(StandardRole role)> standard;     // platform actions
};

// Adds the actions that every bar uses to the application, once.
void install_menu_actions(GtkApplication* app, MenuHandlers handlers);

// Sets the application's one bar model, empty until the first install. Windows
// pick it up when they are realised, so it exists before any window.
GObjectPtr<GMenu> create_menu_bar(GtkApplication* app);

// Builds the bar's menus and puts them in place of the installed bar's content.
Status install_menu_bar(GtkApplication* app, GMenu* installed, const MenuBar& bar);

}  // namespace penrook::shell
