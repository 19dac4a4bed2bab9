// Commands whose work can take long on a stranger's files (a scan of many folders, the
// checks of a big skill) run on a thread of their own, so that the main thread keeps
// answering other commands and drawing; the answer comes back on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/platform/shell.h"

namespace penrook {

class BackgroundCommands {
 public:
  // The work of one command; it may stop early, with any answer, once `stop` is set.
  using Work = std::function<Result<std::string>(const std::atomic<bool>& stop)>;
  using Reply = std::function<void(Result<std::string>)>;

  // Posts through `shell` (post_to_main, whose tasks run later on the main thread), which
  // must outlive this.
  explicit BackgroundCommands(Shell& shell);
  // Stops the work still running and waits for its threads; answers nobody.
  ~BackgroundCommands();
  BackgroundCommands(const BackgroundCommands&) = delete;
  BackgroundCommands& operator=(const BackgroundCommands&) = delete;

  // Runs `work` on a new thread and hands its answer to `reply` on the main thread. When
  // no thread can be started, runs it here. Main thread only.
  void run(Work work, Reply reply);

  // Work started and not yet answered. Main thread only.
  std::size_t running() const;

 private:
  struct Job;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace penrook
