// Turning the "file" URLs of document-open requests into path texts.
#pragma once

#include <optional>
#include <string>

namespace penrook {

// The path of a "file" URL whose host is empty or "localhost", percent-decoded,
// with invalid UTF-8 replaced by U+FFFD; nothing for any other text.
std::optional<std::string> file_url_to_path(const std::string& url);

}  // namespace penrook
