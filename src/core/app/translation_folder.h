// Where the program's compiled catalogues are: beside the executable when it runs from
// the build tree (so a build shows its translations before it is installed), else the
// system's locale folder it was installed with.
#pragma once

#include <string>

namespace penrook {

std::string translation_folder();

}  // namespace penrook
