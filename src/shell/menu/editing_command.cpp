/*
 * Looks a menu role up in a short table of WebKit's editing command names. The menu bar also takes
 * a non-null answer as the sign of an editing role, so a new row changes how that role's key is
 * bound.
 */
#include "shell/menu/editing_command.h"

#include <webkit2/webkit2.h>

#include <utility>

namespace penrook::shell {

const char* editing_command(StandardRole role) {
  static constexpr std::pair<StandardRole, const char*> kCommands[] = {
      {StandardRole::kUndo, WEBKIT_EDITING_COMMAND_UNDO},
      {StandardRole::kRedo, WEBKIT_EDITING_COMMAND_REDO},
      {StandardRole::kCut, WEBKIT_EDITING_COMMAND_CUT},
      {StandardRole::kCopy, WEBKIT_EDITING_COMMAND_COPY},
      {StandardRole::kPaste, WEBKIT_EDITING_COMMAND_PASTE},
      {StandardRole::kSelectAll, WEBKIT_EDITING_COMMAND_SELECT_ALL},
  };
  for (const auto& [editing_role, command] : kCommands)
    if (editing_role == role) return command;
  return nullptr;
}

}  // namespace penrook::shell
