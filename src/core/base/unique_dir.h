// A directory listing (opendir/fdopendir) that closes itself when it leaves scope.
#pragma once

#include <dirent.h>

#include <memory>

namespace penrook {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace penrook
