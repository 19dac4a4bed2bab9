// What `penrook --version` prints.
#pragma once

#include <string>

namespace penrook {

// "PenRook 0.0.1 (commit 0123456789ab)", one line, without its line end.
std::string version_text();

}  // namespace penrook
