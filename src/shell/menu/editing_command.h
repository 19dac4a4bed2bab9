// The editing roles of the menu bar (Undo, Cut, Select All, …), which act on the
// focused web view through the engine's editing commands.
#pragma once

#include "core/menu/menu_model.h"

namespace penrook::shell {

// The engine's command for an editing role; null for every other role.
const char* editing_command(StandardRole role);

}  // namespace penrook::shell
