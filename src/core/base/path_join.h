// Paths as the program builds them: plain text, no normalising, so a name found in a
// listing comes back exactly as it was listed.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

// `name` inside `folder`: one slash between them unless `folder` already ends in one;
// with no folder, `name` alone.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace penrook
