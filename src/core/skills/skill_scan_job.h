// The streamed scan of the skill catalogue: one scan at a time, walked and read off the
// main thread. Its records reach the pages as "skill-scan" events in batches, in walk
// order, and its answer comes once the scan has ended or was cancelled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/platform/shell.h"
#include "core/skills/skill_scan.h"

namespace penrook {

class SkillScans {
 public:
  // Receives a scan's answer, on the main thread.
  using Reply = std::function<void(Result<std::string>)>;

  // Posts through `shell` (post_to_main, emit), which must outlive this.
  explicit SkillScans(Shell& shell, SkillScanOptions options = {});
  // Stops every scan and waits for its threads; answers nobody, since no page is left.
  ~SkillScans();
  SkillScans(const SkillScans&) = delete;
  SkillScans& operator=(const SkillScans&) = delete;

  // Cancels the running scan and starts one over `roots`. Each batch is emitted as
  // "skill-scan" with {"stream": stream, "skills": [records with problems]}; the reply
  // is {"count": records emitted, "cancelled": false, "depth_limited": whether folders
  // lay too deep to be searched, "depth_limit": the levels searched} once the last batch
  // is out.
  // Main thread only.
  void start(std::vector<std::string> roots, std::string stream, Reply reply);

  // Stops the running scan, if any: nothing more of it is emitted, and its reply is
  // {"count": records emitted, "cancelled": true, "depth_limited": false, …}, given at
  // once. Main
  // thread only.
  void cancel();

  // Whether a scan is running (its reply not given yet).
  bool running() const;

 private:
  struct Run;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace penrook
