// Every Open Recent entry shows its file's full path as its tooltip: the labels name
// the file alone, and every skill's file has the same name.
#pragma once

#include "core/menu/menu_model.h"

namespace penrook::shell {

// Takes note of the recent files of the bar about to be installed, and, the first
// time, hooks into the showing of every menu: the entries of the submenu that holds
// them take their paths as tooltips when it is shown. The toolkit's menu items do not
// carry their item ids, so the entries are matched by their order in the submenu.
void show_recent_paths_as_tooltips(const MenuBar& bar);

}  // namespace penrook::shell
