// Start-up and the requests by which the desktop hands documents to the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pending_file.h"
#include "result.h"
#include "shell.h"

namespace penrook {

// The first argument after the program's own path that names an existing regular
// file (links count by their target), exactly as written. Options, folders,
// missing paths and texts that are not valid UTF-8 are passed over.
std::optional<std::string> scan_command_line(int argc, const char* const* argv);

// The path of a "file" URL whose host is empty or "localhost", percent-decoded,
// with invalid UTF-8 replaced by U+FFFD; nothing for any other text.
std::optional<std::string> file_url_to_path(const std::string& url);

// Arguments that look like URLs ("scheme:..." with a scheme before any "/") form the
// document-open request of a launch.
std::vector<std::string> url_arguments(int argc, const char* const* argv);

// A document-open request: stores each convertible file in turn, then emits
// `open-file` for it.
void handle_open_urls(Shell& shell, PendingFile& pending, const std::vector<std::string>& urls);

// Loads the settings, installs the menu bar and starts the reveal task.
Status setup_app(Shell& shell);

}  // namespace penrook
