// scan_skills and lint_skill run off the main thread: their answers come through the
// main thread's queue, and other commands are answered meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "hostile_blocks.h"
#include "test_support.h"

namespace penrook {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A shell whose posted tasks wait in a queue until the test, standing for the main
// loop, runs them.
class QueuedShell : public testing::FakeShell {
 public:
  void post_to_main(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    posted_.notify_one();
  }

  // Runs posted tasks until `done` holds; false after `limit` without it.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) return false;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

struct Answer {
  bool given = false;
  Result<std::string> result = Error{"no answer"};
};

CommandReply keep(Answer& answer) {
  return [&answer](Result<std::string> r) {
    answer.given = true;
    answer.result = std::move(r);
  };
}

TEST(BackgroundCommands, AnotherCommandIsAnsweredWhileScanSkillsAndLintSkillWork) {
  TempDir root;
  for (const hostile::Block& block : hostile::blocks()) {
    if (block.label != "flow lists 100,000 deep") continue;
    testing::write_text(root / "deep" / "SKILL.md", block.make());
  }
  testing::write_text(root / "plain" / "SKILL.md",
                      "---\nname: plain\ndescription: An ordinary skill.\n---\nBody\n");
  QueuedShell shell;
  PendingFile pending;
  BackgroundCommands background(shell);
  CommandContext context{shell, pending};
  context.background = &background;

  Answer scan, lint, other;
  start_command(context, "scan_skills",
                nlohmann::json{{"roots", nlohmann::json::array({root.str()})}}.dump(), keep(scan));
  start_command(context, "lint_skill", nlohmann::json{{"dir", (root / "deep").string()}}.dump(),
                keep(lint));
  // Both run elsewhere: nothing is answered on this thread before the queue runs...
  EXPECT_FALSE(scan.given);
  EXPECT_FALSE(lint.given);
  EXPECT_EQ(background.running(), 2u);
  // ...while another command is answered at once.
  start_command(context, "take_pending_file", "", keep(other));
  EXPECT_TRUE(other.given);
  EXPECT_EQ(*other.result, "null");

  ASSERT_TRUE(shell.run_until([&] { return scan.given && lint.given; }));
  EXPECT_EQ(background.running(), 0u);
  ASSERT_TRUE(scan.result.ok()) << scan.result.error();
  const auto skills = nlohmann::json::parse(*scan.result);
  ASSERT_EQ(skills.size(), 2u);
  EXPECT_EQ(skills[0]["name"], "hostile");
  EXPECT_EQ(skills[1]["name"], "plain");
  ASSERT_TRUE(lint.result.ok()) << lint.result.error();
  EXPECT_EQ(nlohmann::json::parse(*lint.result), skills[0]["problems"]);
  EXPECT_NE(lint.result->find("too large"), std::string::npos);
}

TEST(BackgroundCommands, BadArgumentsAndErrorsAreAnswered) {
  QueuedShell shell;
  PendingFile pending;
  BackgroundCommands background(shell);
  CommandContext context{shell, pending};
  context.background = &background;

  Answer bad;
  start_command(context, "scan_skills", R"({"roots":"/a"})", keep(bad));
  EXPECT_TRUE(bad.given);  // refused before any thread starts
  EXPECT_FALSE(bad.result.ok());

  Answer missing;
  start_command(context, "lint_skill", R"({"dir":"/no/such/folder"})", keep(missing));
  ASSERT_TRUE(shell.run_until([&] { return missing.given; }));
  ASSERT_FALSE(missing.result.ok());
  EXPECT_EQ(missing.result.error(), "No SKILL.md in /no/such/folder.");
}

// Work still running when the program ends is stopped and never answered.
TEST(BackgroundCommands, EndingStopsTheWorkAndAnswersNobody) {
  QueuedShell shell;
  bool answered = false;
  {
    BackgroundCommands background(shell);
    background.run(
        [](const std::atomic<bool>& stop) -> Result<std::string> {
          while (!stop) std::this_thread::sleep_for(1ms);
          return std::string("stopped");
        },
        [&answered](Result<std::string>) { answered = true; });
  }
  shell.run_until([] { return false; }, 50ms);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace penrook
