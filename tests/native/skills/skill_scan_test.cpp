// The scan behind the skill catalogue over a generated library: each SKILL.md read
// once, the checks from that read equal to checking the folder on its own, the
// streamed records equal to the one-answer scan, and cancelling stops the stream.
#include "core/skills/skill_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <utility>

#include "core/bridge/commands.h"
#include "core/skills/skill_scan_job.h"
#include "skill_tree.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScopedEnv;
using testing::TempDir;

constexpr long kSkills = 700;

// One generated library for the whole suite, with every fifth skill installed.
class SkillScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ::setenv("HOME", (dir_->path() / "home").c_str(), 1);
    stats_ = bench::make_skill_tree(dir_->path() / "library", {kSkills, 7});
    for (const auto& s : scan_skills({root()})) {
      if (++installed_ % 5 == 0) {
        ASSERT_TRUE(install_skill(s.dir, s.name).ok()) << s.dir;
      }
    }
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string root() { return (dir_->path() / "library").string(); }

  static inline TempDir* dir_ = nullptr;
  static inline bench::SkillTreeStats stats_;
  static inline long installed_ = 0;
};

// Counts every read of a file through the scan's file reader, by file identity.
class CountingReader {
 public:
  SkillFileReader reader() {
    return [this](int dir_fd, const char* name, std::string& out) {
      struct stat st;
      if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        std::lock_guard lock(mutex_);
        ++reads_[{st.st_dev, st.st_ino}];
      }
      return read_skill_file(dir_fd, name, out);
    };
  }
  std::map<std::pair<dev_t, ino_t>, int> reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, int> reads_;
};

std::vector<ScannedSkill> stream_all(const std::string& root, SkillScanOptions options,
                                     std::vector<std::size_t>* batch_sizes = nullptr) {
  std::vector<ScannedSkill> out;
  scan_skill_stream({root}, options, [&](std::vector<ScannedSkill>&& batch) {
    if (batch_sizes) batch_sizes->push_back(batch.size());
    out.insert(out.end(), batch.begin(), batch.end());
  });
  return out;
}

TEST_F(SkillScan, ReadsEachSkillFileOnceAndChecksItAsTheFolderCheckDoes) {
  ASSERT_EQ(stats_.skills, kSkills);
  ASSERT_GT(stats_.broken_links, 0);
  CountingReader counter;
  SkillScanOptions options;
  options.readers = 4;
  options.read_file = counter.reader();
  const auto found = stream_all(root(), options);

  ASSERT_EQ(static_cast<long>(found.size()), kSkills);
  const auto reads = counter.reads();
  EXPECT_EQ(static_cast<long>(reads.size()), kSkills);  // nothing else is read
  for (const auto& [file, count] : reads) EXPECT_EQ(count, 1);

  long broken = 0, installed = 0;
  for (const ScannedSkill& s : found) {
    // The checks of one read equal those of the folder read on its own, broken links
    // and the folder-name rule included.
    const auto alone = lint_skill_folder(s.info.dir);
    ASSERT_TRUE(alone.ok()) << s.info.dir;
    EXPECT_EQ(s.problems, *alone) << s.info.dir;
    for (const SkillProblem& p : s.problems) broken += p.rule == "broken-link";
    // Installed means the link of the name leads to this very folder.
    const fs::path link = dir_->path() / "home/.claude/skills" / s.info.name;
    EXPECT_EQ(s.info.installed, fs::is_symlink(link) && fs::equivalent(link, s.info.dir))
        << s.info.dir;
    installed += s.info.installed;
  }
  EXPECT_EQ(broken, stats_.broken_links);
  EXPECT_EQ(installed, installed_ / 5);
}

TEST_F(SkillScan, StreamGivesTheOneAnswerRecordsInWalkOrderWhateverTheThreads) {
  SkillScanOptions options;
  options.batch = 37;
  std::vector<std::size_t> sizes;
  options.readers = 1;
  const auto one_reader = stream_all(root(), options);
  options.readers = 4;
  auto streamed = stream_all(root(), options, &sizes);

  EXPECT_EQ(streamed, one_reader);  // the walk's order, however the reads interleave
  for (std::size_t n : sizes) EXPECT_LE(n, 37u);
  // Sorted as the one-answer scan sorts, the stream is that answer exactly.
  sort_scanned_skills(streamed);
  EXPECT_EQ(streamed, scan_skills_checked({root()}));
  testing::CommandRunner runner;
  EXPECT_EQ(scanned_skills_to_json(streamed),
            runner.run("scan_skills", json{{"roots", {root()}}}.dump()).value());
}

TEST_F(SkillScan, StopEndsTheStreamAfterTheBatchInHand) {
  SkillScanOptions options;
  options.batch = 10;
  std::atomic<bool> stop{false};
  std::vector<std::size_t> batches;
  const std::size_t delivered = scan_skill_stream(
      {root()}, options,
      [&](std::vector<ScannedSkill>&& batch) {
        batches.push_back(batch.size());
        stop = true;
      },
      &stop);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(delivered, batches[0]);
  EXPECT_LE(delivered, 10u);
}

// A shell whose posted tasks wait for the test's thread, as they wait for the main loop.
class QueueShell : public testing::FakeShell {
 public:
  void post_to_main(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  // Runs posted tasks, waiting for each, until `done` holds.
  void run_until(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

struct Answer {
  std::optional<Result<std::string>> result;
  CommandReply reply() {
    return [this](Result<std::string> r) { result = std::move(r); };
  }
};

// The records of the "skill-scan" events of one stream, in order.
json streamed_records(const QueueShell& shell, const std::string& stream) {
  json out = json::array();
  for (const auto& e : shell.emitted) {
    const json payload = json::parse(e.payload);
    EXPECT_EQ(e.event, "skill-scan");
    if (payload["stream"] != stream) continue;
    for (const auto& record : payload["skills"]) out.push_back(record);
  }
  return out;
}

TEST_F(SkillScan, StreamedCommandEmitsBatchesThenAnswersWithTheCount) {
  QueueShell shell;
  SkillScanOptions options;
  options.batch = 50;
  SkillScans scans(shell, options);
  PendingFile pending;
  CommandContext context{shell, pending, nullptr, nullptr, &scans};
  Answer answer;
  start_command(context, "scan_skills", json{{"roots", {root()}}, {"stream", "s1"}}.dump(),
                answer.reply());
  EXPECT_FALSE(answer.result);  // not before the scan has ended
  shell.run_until([&] { return answer.result.has_value(); });

  EXPECT_EQ(json::parse(answer.result->value()), (json{{"count", kSkills},
                                                       {"cancelled", false},
                                                       {"depth_limited", false},
                                                       {"depth_limit", 12}}));
  EXPECT_GT(shell.emitted.size(), 1u);
  // Each record carries its sort key; merged by it as the page merges them, the
  // batches give the one-answer list.
  json records = streamed_records(shell, "s1");
  for (const json& r : records) {
    EXPECT_EQ(r["sort_key"], skill_sort_key(r["name"].get<std::string>())) << r["name"];
  }
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return records[a]["sort_key"].get<std::string>() < records[b]["sort_key"].get<std::string>();
  });
  json sorted = json::array();
  for (std::size_t i : order) sorted.push_back(records[i]);
  EXPECT_EQ(sorted, json::parse(scanned_skills_to_json(scan_skills_checked({root()}))));
}

TEST_F(SkillScan, CancelAnswersAtOnceAndEmitsNothingMore) {
  QueueShell shell;
  SkillScanOptions options;
  options.batch = 5;
  SkillScans scans(shell, options);
  PendingFile pending;
  CommandContext context{shell, pending, nullptr, nullptr, &scans};

  Answer next;
  const auto start_next = [&] {
    start_command(context, "scan_skills", json{{"roots", {root()}}, {"stream", "next"}}.dump(),
                  next.reply());
  };
  struct Way {
    const char* label;
    std::function<void()> cancel;
    bool starts_next;
  };
  const Way ways[] = {
      {"cancel_skill_scan", [&] { ASSERT_TRUE(run_command(context, "cancel_skill_scan", "{}")); },
       false},
      {"a second scan", start_next, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    shell.emitted.clear();
    next = {};
    Answer first;
    start_command(context, "scan_skills", json{{"roots", {root()}}, {"stream", "first"}}.dump(),
                  first.reply());
    shell.run_until([&] { return !shell.emitted.empty(); });
    way.cancel();
    ASSERT_TRUE(first.result);  // answered at once
    const json answer = json::parse(first.result->value());
    EXPECT_EQ(answer["cancelled"], true);
    EXPECT_EQ(answer["count"], streamed_records(shell, "first").size());
    const std::size_t seen = shell.emitted.size();

    // Everything the first scan had posted runs before the end of a later scan.
    if (!way.starts_next) start_next();
    shell.run_until([&] { return next.result.has_value(); });
    EXPECT_EQ(streamed_records(shell, "first").size(), answer["count"]);
    EXPECT_EQ(json::parse(next.result->value())["count"], kSkills);
    EXPECT_GT(shell.emitted.size(), seen);
  }
}

// Nothing is silently missing: a file that is not UTF-8 is listed with that problem, and
// a walk that passes over folders too deep to search says so.
TEST(SkillScanGaps, NotUtf8IsListedAndTheDepthLimitIsSaid) {
  TempDir root;
  testing::write_text(root / "latin1" / "SKILL.md", "---\nname: caf\xE9\n---\nBody\n");
  fs::path deep = root.path();
  for (int i = 1; i <= kMaxSkillScanDepth; ++i) deep /= "d" + std::to_string(i);
  testing::write_text(deep / "SKILL.md", "---\nname: deep\ndescription: Twelve down.\n---\n");

  bool limited = true;
  std::vector<ScannedSkill> found;
  scan_skill_stream(
      {root.str()}, {},
      [&](std::vector<ScannedSkill>&& batch) {
        found.insert(found.end(), batch.begin(), batch.end());
      },
      nullptr, &limited);
  EXPECT_FALSE(limited);  // twelve levels down is searched
  sort_scanned_skills(found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].info.name, "latin1");
  EXPECT_EQ(found[1].info.description, "");
  ASSERT_EQ(found[1].problems.size(), 1u);
  EXPECT_EQ(found[1].problems[0].rule, "not-utf8");
  EXPECT_EQ(found[1].problems[0].text, "The file is not UTF-8 text.");

  testing::write_text(deep / "d13" / "SKILL.md", "---\nname: deeper\n---\n");
  EXPECT_EQ(scan_skill_stream(
                {root.str()}, {}, [](auto&&) {}, nullptr, &limited),
            2u);
  EXPECT_TRUE(limited);

  QueueShell shell;
  SkillScans scans(shell);
  PendingFile pending;
  CommandContext context{shell, pending, nullptr, nullptr, &scans};
  Answer answer;
  start_command(context, "scan_skills", json{{"roots", {root.str()}}, {"stream", "s"}}.dump(),
                answer.reply());
  shell.run_until([&] { return answer.result.has_value(); });
  EXPECT_EQ(json::parse(answer.result->value()), (json{{"count", 2},
                                                       {"cancelled", false},
                                                       {"depth_limited", true},
                                                       {"depth_limit", kMaxSkillScanDepth}}));
}

}  // namespace
}  // namespace penrook

namespace penrook {
namespace {

// A large answer is written in slices on several threads; joined, it must read as the
// records in their order, whatever the count's relation to the slice size.
TEST(ScannedSkillsJson, SlicedAnswerKeepsEveryRecordInOrder) {
  for (std::size_t count : {0u, 1u, 2047u, 2048u, 2049u, 6001u}) {
    std::vector<ScannedSkill> skills(count);
    nlohmann::json expected = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
      skills[i].info.name = "skill-" + std::to_string(i) + (i % 3 ? "" : " \xE6\x96\x87\xFF\"");
      skills[i].info.dir = "/lib/" + std::to_string(i);
      expected.push_back(nlohmann::json::parse(penrook::json::text(scanned_skill_json(skills[i]))));
    }
    EXPECT_EQ(nlohmann::json::parse(scanned_skills_to_json(skills)), expected) << count;
  }
}

}  // namespace
}  // namespace penrook
