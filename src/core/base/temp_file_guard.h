// Removes a file that a write made for itself (a temporary file, or a new file and the
// folder made for it) when the write gives up: every early return cleans up, and only
// the path that succeeds says so, by dismiss().
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace penrook {

class TempFileGuard {
 public:
  // `name` relative to the folder open as `dir_fd` (AT_FDCWD: the working folder, or an
  // absolute name). `flags` are unlinkat's: AT_REMOVEDIR for a folder.
  explicit TempFileGuard(std::string name, int dir_fd = AT_FDCWD, int flags = 0)
      : name_(std::move(name)), dir_fd_(dir_fd), flags_(flags) {}
  ~TempFileGuard() {
    if (armed_) (void)::unlinkat(dir_fd_, name_.c_str(), flags_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // The write succeeded: the file stays (or was already renamed into place).
  void dismiss() { armed_ = false; }

 private:
  std::string name_;
  int dir_fd_;
  int flags_;
  bool armed_ = true;
};

}  // namespace penrook
