#include "core/skills/skill_scan_job.h"

#include <atomic>
#include <exception>
#include <thread>

#include "core/base/json_text.h"

namespace penrook {

// One scan: its thread, what it has emitted and whether it has been answered. Batches
// posted to the main thread hold it, so it outlives its thread's last post.
struct SkillScans::Run {
  std::string stream;
  Reply reply;
  std::atomic<bool> stop{false};
  std::atomic<bool> depth_limited{false};
  std::size_t emitted = 0;  // main thread only
  bool answered = false;    // main thread only
  std::thread thread;

  void answer(bool cancelled) {
    if (answered) return;
    answered = true;
    Reply r = std::move(reply);
    if (r) {
      r(json::text({{"count", emitted},
                    {"cancelled", cancelled},
                    {"depth_limited", depth_limited.load()},
                    {"depth_limit", kMaxSkillScanDepth}}));
    }
  }
};

// What the posted tasks reach through a weak pointer: gone once SkillScans is.
struct SkillScans::State {
  Shell& shell;
  SkillScanOptions options;
  std::vector<std::shared_ptr<Run>> runs;  // threads not yet joined
  std::shared_ptr<Run> current;            // the scan whose answer is due

  // Joins a finished thread and forgets it.
  void finish(const std::shared_ptr<Run>& run) {
    if (run->thread.joinable()) run->thread.join();
    std::erase(runs, run);
    if (current == run) {
      current.reset();
      run->answer(run->stop.load());
    }
  }
};

SkillScans::SkillScans(Shell& shell, SkillScanOptions options)
    : state_(std::make_shared<State>(State{shell, std::move(options), {}, {}})) {}

SkillScans::~SkillScans() {
  for (auto& run : state_->runs) run->stop = true;
  for (auto& run : state_->runs)
    if (run->thread.joinable()) run->thread.join();
}

bool SkillScans::running() const {
  return state_->current != nullptr;
}

void SkillScans::cancel() {
  auto run = std::move(state_->current);
  if (!run) return;
  run->stop = true;
  run->answer(true);
}

void SkillScans::start(std::vector<std::string> roots, std::string stream, Reply reply) {
  cancel();
  auto run = std::make_shared<Run>();
  run->stream = std::move(stream);
  run->reply = std::move(reply);
  std::weak_ptr<State> weak = state_;
  Shell& shell = state_->shell;
  const SkillScanOptions options = state_->options;
  run->thread = std::thread([weak, &shell, run, options, roots = std::move(roots)] {
    // Each batch becomes its event's text here, off the main thread; the main thread
    // only hands it on, unless the scan was stopped meanwhile.
    auto post_batch = [&](std::vector<ScannedSkill>&& batch) {
      json::Value skills = json::Value::array();
      for (const ScannedSkill& skill : batch) skills.push_back(scanned_skill_json(skill));
      std::string payload = json::text({{"stream", run->stream}, {"skills", std::move(skills)}});
      shell.post_to_main([weak, run, n = batch.size(), payload = std::move(payload)] {
        if (weak.expired() || run->stop) return;
        run->emitted += n;
        weak.lock()->shell.emit("skill-scan", payload);
      });
    };
    if (options.thread_start) options.thread_start();
    try {
      bool deep = false;
      scan_skill_stream(roots, options, post_batch, &run->stop, &deep);
      run->depth_limited = deep;
    } catch (const std::exception&) {
      // Out of memory part-way: the scan ends with what it has emitted.
    }
    shell.post_to_main([weak, run] {
      if (auto state = weak.lock()) state->finish(run);
    });
  });
  // Only a started thread is remembered, so a failure to start one leaves nothing behind.
  state_->runs.push_back(run);
  state_->current = run;
}

}  // namespace penrook
