// Start-up and the requests by which the desktop hands documents to the program.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pending_file.h"
#include "result.h"
#include "shell.h"

namespace penrook {

// How long the splash screen stays before the editor window is shown.
inline constexpr std::chrono::milliseconds kRevealDelay = std::chrono::seconds(3);

// The first argument after the program's own path that names an existing regular
// file (links count by their target), exactly as written. Options, folders,
// missing paths and texts that are not valid UTF-8 are passed over.
std::optional<std::string> scan_command_line(int argc, const char* const* argv);

// The path of a "file" URL whose host is empty or "localhost", percent-decoded,
// with invalid UTF-8 replaced by U+FFFD; nothing for any other text.
std::optional<std::string> file_url_to_path(const std::string& url);

// Arguments that look like URLs form the document-open request of a launch: a scheme
// of at least two characters (a letter, then letters, digits, "+", "-" or "."), then
// ":". Whether the URL names a file is decided when it is converted.
std::vector<std::string> url_arguments(int argc, const char* const* argv);

// A document-open request: stores each convertible file in turn, then emits
// `open-file` for it.
void handle_open_urls(Shell& shell, PendingFile& pending, const std::vector<std::string>& urls);

// Loads the settings, installs the menu bar and starts the reveal task, which after
// kRevealDelay closes the splash screen and shows and focuses the editor window. On a
// menu bar error nothing more happens and the error is returned.
Status setup_app(Shell& shell);

// The same with another delay, for tests. The shell must outlive the task.
Status setup_app(Shell& shell, std::chrono::milliseconds reveal_delay);

}  // namespace penrook
