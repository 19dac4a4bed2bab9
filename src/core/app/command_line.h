// What the command line hands to the program at start: a file to open, and the URLs
// that the desktop passes for a document-open request.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace penrook {

// The first argument after the program's own path that names an existing regular
// file (links count by their target), exactly as written. Options, folders,
// missing paths and texts that are not valid UTF-8 are passed over.
std::optional<std::string> scan_command_line(int argc, const char* const* argv);

// Arguments that look like URLs form the document-open request of a launch: a scheme
// of at least two characters (a letter, then letters, digits, "+", "-" or "."), then
// ":". Whether the URL names a file is decided when it is converted.
std::vector<std::string> url_arguments(int argc, const char* const* argv);

}  // namespace penrook
