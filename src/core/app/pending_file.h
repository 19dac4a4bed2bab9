// The file most recently handed to the program from outside and not yet taken by
// the editor page. Written by the start-up and by document-open requests, emptied
// only by the editor page's take.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace penrook {

class PendingFile {
 public:
  PendingFile() = default;
  explicit PendingFile(std::optional<std::string> initial) : path_(std::move(initial)) {}

  // The file named on the command line, before anything else can run.
  void store_initial(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }

  void store(std::string path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }

  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(path_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> path_;
};

}  // namespace penrook
