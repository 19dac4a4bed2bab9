/*
 * Each piece of work gets its own thread, which posts its answer to the main thread; there the
 * posted task joins the thread, drops the job and replies. The job list has no lock because it is
 * used on the main thread only.
 */
#include "core/bridge/background_commands.h"

#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace penrook {

namespace {

// A std::exception that left a thread's function would end the program, so it becomes an error
// answer.
Result<std::string> run_guarded(const BackgroundCommands::Work& work,
                                const std::atomic<bool>& stop) {
  try {
    return work(stop);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

}  // namespace

struct BackgroundCommands::Job {
  std::atomic<bool> stop{false};
  std::thread thread;
};

// What the posted answers reach through a weak pointer: gone once BackgroundCommands is.
struct BackgroundCommands::State {
  Shell& shell;
  std::vector<std::shared_ptr<Job>> jobs;  // threads not yet joined
};

BackgroundCommands::BackgroundCommands(Shell& shell)
    : state_(std::make_shared<State>(State{shell, {}})) {}

BackgroundCommands::~BackgroundCommands() {
  // Set every flag before the first join, so that the jobs wind down together.
  for (auto& job : state_->jobs) job->stop = true;
  for (auto& job : state_->jobs)
    if (job->thread.joinable()) job->thread.join();
}

std::size_t BackgroundCommands::running() const {
  return state_->jobs.size();
}

void BackgroundCommands::run(Work work, Reply reply) {
  auto job = std::make_shared<Job>();
  std::weak_ptr<State> weak = state_;
  Shell& shell = state_->shell;
  try {
    job->thread = std::thread([weak, &shell, job, work, reply] {
      Result<std::string> answer = run_guarded(work, job->stop);
      shell.post_to_main([weak, job, reply, answer = std::move(answer)] {
        auto state = weak.lock();
        if (!state || job->stop) return;
        // Destroying a std::thread that is still joinable terminates the program.
        if (job->thread.joinable()) job->thread.join();
        std::erase(state->jobs, job);
        reply(answer);
      });
    });
  } catch (const std::system_error&) {
    // Here the reply comes before run returns.
    reply(run_guarded(work, job->stop));
    return;
  }
  // Posted tasks run later on this thread, so even a finished job is listed before its answer
  // erases it.
  state_->jobs.push_back(std::move(job));
}

}  // namespace penrook
