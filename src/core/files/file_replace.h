// Replacing a file's whole content so that a failure at any point leaves the old
// content exactly as it was: the new bytes go to a temporary file beside the target,
// are flushed to the disk, and only then take the target's name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/base/result.h"

namespace penrook {

// The system calls of a replacement that can fail after the temporary file exists,
// replaceable so that tests can make any of them fail part-way.
struct ReplaceSteps {
  long (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
};

// The real system calls.
const ReplaceSteps& system_replace_steps();

// Writes `size` bytes as the whole content of the file at `path`.
// - A symbolic link is followed (every hop) and its final target is replaced; the
//   link stays a link.
// - The new content is written to a temporary file in the target's folder, every
//   write checked, synced, closed with its result checked, and renamed over the
//   target; the folder is then synced. On any failure the temporary file is removed
//   and the target is untouched.
// - An existing target keeps its permission bits, and its owner and group where the
//   process may set them. A new file gets mode 0666 less the umask.
// - A target with several hard links is replaced like any other: the name written to
//   gets the new content, the other names keep the old one.
// - A target that exists and is not a regular file, or that the process may not
//   write, is refused.
// Folders on the way are never created. Fails with the I/O error text, "failed to
// write whole buffer" when the system accepts zero bytes, or the NUL-in-path text.
// `before_rename`, when given, runs on the final target's name just before the rename
// that replaces it; its error cancels the replacement, which then leaves no trace.
using ReplaceCheck = std::function<Status(const std::string& target)>;
Status replace_file(const std::string& path, const void* data, std::size_t size,
                    const ReplaceSteps& steps = system_replace_steps(),
                    const ReplaceCheck& before_rename = {});

}  // namespace penrook
