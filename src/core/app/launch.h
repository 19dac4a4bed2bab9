// Start-up after the start-up windows exist, and the document-open requests by which
// the desktop hands documents to the program.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/app/pending_file.h"
#include "core/base/result.h"
#include "core/platform/shell.h"

namespace penrook {

// How long the splash screen stays before the editor window is shown.
inline constexpr std::chrono::milliseconds kRevealDelay = std::chrono::seconds(3);

// A document-open request: stores each convertible file in turn, then emits
// `open-file` for it.
void handle_open_urls(Shell& shell, PendingFile& pending, const std::vector<std::string>& urls);

// Loads the settings, installs the menu bar, applies the stored dark or light choice to
// the windows' own parts and starts the reveal task, which after
// kRevealDelay closes the splash screen and shows and focuses the editor window. On a
// menu bar error nothing more happens and the error is returned.
Status setup_app(Shell& shell);

// The same with another delay, for tests. The shell must outlive the task.
Status setup_app(Shell& shell, std::chrono::milliseconds reveal_delay);

}  // namespace penrook
