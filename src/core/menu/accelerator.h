// Menu shortcuts are written as accelerator text ("CmdOrCtrl+Shift+S"); the shell
// needs them in GTK's form ("<Primary><Shift>s").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace penrook {

// Nothing when the text cannot be parsed: the item then has no shortcut.
std::optional<std::string> to_gtk_accelerator(std::string_view text);

}  // namespace penrook
