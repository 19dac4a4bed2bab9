// What a choice in the menu bar does.
#pragma once

#include <string>

namespace penrook {

class Shell;

// One activation of a command or check item of the bar. Ids that the bar never
// carries do nothing.
void handle_menu_event(Shell& shell, const std::string& id);

}  // namespace penrook
