// The user's home folder, as the settings store and the skills folder find it.
#pragma once

#include <string>

#include "core/base/result.h"

namespace penrook {

// $HOME when it is an absolute path; otherwise (unset, empty or relative, which would
// put the user's files below whatever folder the program was started in) the user
// database's entry for the real user. Fails when neither gives an absolute folder.
Result<std::string> home_folder();

}  // namespace penrook
