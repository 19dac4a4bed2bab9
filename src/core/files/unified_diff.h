// A change of one file's text as a unified diff, as `diff -u` writes it and `patch`
// applies it.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

// The diff from `before` to `after` of the file `path` (both headers name it), with
// three lines of context; empty when the texts are equal. The lines that differ form
// one hunk from the first changed line to the last. A last line without a line break
// is marked as diff marks it.
std::string unified_diff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace penrook
