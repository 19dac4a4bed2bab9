// Start-up: the command-line scan, file URLs, document-open requests and setup_app
// with its reveal task.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/command_line.h"
#include "core/app/file_url.h"
#include "core/app/launch.h"
#include "core/base/utf8.h"
#include "core/menu/menu_model.h"
#include "core/settings/settings.h"
#include "test_support.h"

namespace penrook {
namespace {

using namespace std::chrono_literals;
using testing::Events;
using testing::events;
using testing::FakeShell;
using testing::ScopedEnv;
using testing::TempDir;

// argv with the program's own path first.
std::optional<std::string> scan(const std::string& program, std::vector<std::string> args) {
  // The pointers lead into `program` and `args`, which both live until the scan returns. The
  // closing null is left out of the count, as in main: two arguments give four entries and a count
  // of 3.
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return scan_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

// Runs the test inside `dir`, so relative arguments resolve there.
class ScopedCwd {
 public:
  // The working directory belongs to the whole process. Declare this after the TempDir it enters:
  // it is then destroyed first, and the process has left the folder by the time TempDir's
  // destructor runs.
  explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(LaunchCommandLine, TakesTheFirstRegularFileExactlyAsTyped) {
  TempDir dir;
  const std::string file = (dir / "first.md").string();
  const std::string second = (dir / "second.md").string();
  testing::write_text(file, "# one");
  testing::write_text(second, "# two");
  testing::write_text(dir / "relative.md", "# rel");
  // The byte E9 alone is Latin-1 for an accented e and ill-formed as UTF-8, so this is a real file
  // whose name cannot be taken over as text.
  testing::write_text(dir / "caf\xe9.md", "# latin-1 name");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(file, dir / "link.md");
  std::filesystem::create_symlink(dir / "folder", dir / "folder-link");
  std::filesystem::create_symlink(dir / "nowhere.md", dir / "broken.md");
  // A pipe with no writer also catches a scan that opens its candidates: an ordinary open for
  // reading would block here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ScopedCwd cwd(dir.path());

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> pending;
  };
  // Where a file is expected, it is the argument's own text, not a resolved path: "./relative.md"
  // keeps its dot, and a link keeps its own name. Most cases put a usable file after the unusable
  // ones, to show that the scan goes on past them.
  const std::vector<Case> cases{
      {"no arguments", {}, std::nullopt},
      {"option, folder, two files", {"--verbose", dir.str(), file, second}, file},
      {"missing path passed over", {(dir / "missing.md").string(), second}, second},
      {"relative file stays relative", {"-x", "relative.md", file}, "relative.md"},
      {"dotted relative form kept", {"./relative.md"}, "./relative.md"},
      {"link counts by its target", {"link.md"}, "link.md"},
      {"link to folder and broken link", {"folder-link", "broken.md", second}, second},
      {"fifo is no regular file", {"pipe", file}, file},
      {"empty argument", {"", file}, file},
      {"invalid UTF-8 name passed over", {"caf\xe9.md", second}, second},
      {"only things that are no files", {"--help", "folder", "missing"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program's own path names a regular file too and must still be skipped.
    EXPECT_EQ(scan(file, c.args), c.pending);
  }
}

TEST(LaunchUrlArguments, PicksArgumentsThatStartWithAScheme) {
  const std::vector<std::string> args{
      "/usr/bin/penrook", "file:///a.md", "--new-window", "/home/u/b.md", "https://penrook.app",
      "c:notes.md",       "notes.md",     "svn+ssh:x",    "1ab:x",        ":x",
      "fi/le:///x",       "FILE:/b.md"};
  // No closing null is added here, so url_arguments has to stop by the count alone.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  EXPECT_EQ(
      url_arguments(static_cast<int>(argv.size()), argv.data()),
      (std::vector<std::string>{"file:///a.md", "https://penrook.app", "svn+ssh:x", "FILE:/b.md"}));
}

TEST(LaunchFileUrl, ConvertsOnlyLocalFileUrls) {
  // Escapes are decoded after the URL is split: "%23" ends up as a # in the name, while a bare #
  // starts the fragment and is cut off. Broken escapes such as "%zz" stay as typed, and decoded
  // bytes that are not UTF-8 become U+FFFD. A "%00" refuses the whole URL, as does a host other
  // than localhost, whatever its case.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"file:///home/u/a.md", "/home/u/a.md"},
      {"file://localhost/home/u/a.md", "/home/u/a.md"},
      {"FILE://LocalHost/a.md", "/a.md"},
      {"file:/x", "/x"},
      {"file:///", "/"},
      {"file:///home/u/Caf%C3%A9%20%C3%BCber.md", "/home/u/Caf\u00e9 \u00fcber.md"},
      {"file:///a/%e2%82%ac.md", "/a/\u20ac.md"},
      {"file:///a/caf%E9.md", "/a/caf\uFFFD.md"},
      {"file:///a/%FF%FE.md", "/a/\uFFFD\uFFFD.md"},
      {"file:///a/%2Fb.md", "/a//b.md"},
      {"file:///a/100%.md", "/a/100%.md"},
      {"file:///a/%zz%4", "/a/%zz%4"},
      {"file:///a.md?line=3#top", "/a.md"},
      {"file:///a%23b.md", "/a#b.md"},
      {"file:///a/%00.md", std::nullopt},
      {"file://server/share/a.md", std::nullopt},
      {"file://localhost.example/a.md", std::nullopt},
      {"file://user@localhost/a.md", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file://", std::nullopt},
      {"file:relative.md", std::nullopt},
      {"https://penrook.app/a.md", std::nullopt},
      {"files:///a.md", std::nullopt},
      {"/home/u/a.md", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(file_url_to_path(url), path) << url;
}

TEST(LaunchFileUrl, Utf8LossyReplacesEachIllFormedSequence) {
  // The number of replacements follows how far a sequence was well-formed. E2 82 is a proper start
  // of a three-byte character, so both bytes give one mark. ED allows only 80 to 9F next, so in ED
  // A0 80 the sequence breaks at once and each byte gets its own mark; F4 90 fails likewise, as F4
  // allows only 80 to 8F.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain/\u00e9\u20ac\U0001F600", "plain/\u00e9\u20ac\U0001F600"},
      {"a\x80z", "a\uFFFDz"},
      {"\xC0\x80", "\uFFFD\uFFFD"},                      // overlong NUL
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82z", "\uFFFDz"},                          // truncated: one replacement
      {"\xF0\x9F\x98", "\uFFFD"},                        // truncated at the end
      {"\xFF", "\uFFFD"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text);
}

TEST(LaunchOpenUrls, StoresThenEmitsEachFileInOrder) {
  // Every emission must find its own file already stored.
  struct CheckingShell : FakeShell {
    PendingFile* pending = nullptr;
    std::vector<std::optional<std::string>> stored_at_emit;
    // Looks at the pending file from inside the emission, the only moment that tells storing first
    // from emitting first. What was taken is stored again, so that looking does not change the
    // state the test checks at the end.
    void emit(std::string_view event, const std::string& payload) override {
      FakeShell::emit(event, payload);
      std::optional<std::string> now = pending->take();
      stored_at_emit.push_back(now);
      if (now) pending->store(*now);
    }
  } shell;
  PendingFile pending(std::string("/from/command/line.md"));
  shell.pending = &pending;

  // Three of the five URLs cannot become paths: a web address, a file on another host and a name
  // with a NUL. They sit between and after the good ones, to show that a refused URL neither stops
  // the rest nor clears the stored file.
  handle_open_urls(shell, pending,
                   {"file:///first.md", "https://penrook.app", "file://host/x.md",
                    "file:///second%20file.md", "file:///a/%00"});

  // The payload is the path as a JSON string, hence the quotes inside it.
  EXPECT_EQ(events(shell),
            (Events{{"open-file", "\"/first.md\""}, {"open-file", "\"/second file.md\""}}));
  EXPECT_EQ(shell.stored_at_emit,
            (std::vector<std::optional<std::string>>{"/first.md", "/second file.md"}));
  // One slot holds the pending file, so the last good URL wins over the first and over the one
  // from the command line.
  EXPECT_EQ(pending.take(), "/second file.md");
}

TEST(LaunchOpenUrls, NothingConvertibleLeavesThePendingFileAlone) {
  FakeShell shell;
  PendingFile pending(std::string("/kept.md"));
  // Neither address converts: one has another scheme, the other names a remote host. The next call
  // covers an empty list.
  handle_open_urls(shell, pending, {"mailto:someone@example.org", "file://other/a.md"});
  handle_open_urls(shell, pending, {});
  EXPECT_TRUE(shell.emitted.empty());
  EXPECT_EQ(pending.take(), "/kept.md");
}

// Holds the tasks that the reveal thread posts until the test runs them on its own
// thread, as the real shell runs them on the main thread. The queue is shared, so
// the posting thread never touches freed memory however the test ends.
class PostingShell : public FakeShell {
 public:
  // `mutex` guards the other members. `first_posted` is the time of the post that found the queue
  // empty, so it starts afresh after run_posted has emptied the queue.
  struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> tasks;
    std::chrono::steady_clock::time_point first_posted;
  };

  void post_to_main(std::function<void()> task) override {
    // This copy is declared before the lock and so outlives it: the mutex still exists when it is
    // released, even if the test has destroyed the shell by then.
    std::shared_ptr<Queue> q = queue_;
    std::lock_guard lock(q->mutex);
    if (q->tasks.empty()) q->first_posted = std::chrono::steady_clock::now();
    q->tasks.push_back(std::move(task));
    q->posted.notify_all();
  }

  // Waits up to `timeout` for the first task; runs every posted task; tells whether
  // one came.
  bool run_posted(std::chrono::milliseconds timeout) {
    std::vector<std::function<void()>> tasks;
    {
      std::unique_lock lock(queue_->mutex);
      // The condition is checked before waiting, so a task posted earlier is not missed, and a
      // wake-up without a task does not end the wait.
      queue_->posted.wait_for(lock, timeout, [&] { return !queue_->tasks.empty(); });
      // The tasks are taken out under the lock and run after it is released, so a task may post
      // again without a deadlock. After a timeout the swap yields an empty list, and the result is
      // false.
      tasks.swap(queue_->tasks);
    }
    for (auto& task : tasks) task();
    return !tasks.empty();
  }

  std::chrono::steady_clock::time_point first_posted() {
    std::lock_guard lock(queue_->mutex);
    return queue_->first_posted;
  }

 private:
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

// Points the settings at a fresh folder for each test. The order of the members matters: `home_`
// comes first because both variables take their values from it, and it is destroyed last, after
// the variables' guards and the shell.
class LaunchSetup : public ::testing::Test {
 protected:
  LaunchSetup() { std::filesystem::create_directories(home_ / "config"); }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.str().c_str()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_.path() / "config").c_str()};
  PostingShell shell_;
};

TEST_F(LaunchSetup, InstallsTheBarFromTheStoredSettings) {
  Settings stored;
  stored.recent = {"/docs/a.md"};
  stored.show_frontmatter = false;
  // Goes through the real save, so the test also depends on setup_app reading the same place that
  // save_settings writes to.
  ASSERT_TRUE(save_settings(stored).ok());

  ASSERT_TRUE(setup_app(shell_, 1ms).ok());
  ASSERT_EQ(shell_.bars.size(), 1u);
  // Menus are found by position; the label and id assertions stop the test if the layout moves,
  // before a different entry is judged.
  const MenuEntry& open_recent = shell_.bars[0].submenus.at(1).entries.at(3);
  ASSERT_EQ(open_recent.label, "Open Recent");
  EXPECT_EQ(open_recent.entries.at(0).id, "recent::/docs/a.md");
  const MenuEntry& details = shell_.bars[0].submenus.at(3).entries.at(0);
  ASSERT_EQ(details.id, "toggle_fm");
  EXPECT_FALSE(details.checked);
  // Waits for the reveal thread to post, so that it is done with `shell_` before the fixture is
  // destroyed.
  EXPECT_TRUE(shell_.run_posted(5s));
}

TEST_F(LaunchSetup, AppliesTheStoredDarkOrLightChoiceToTheWindows) {
  struct Case {
    const char* state;  // the state file's text; null: no file
    std::vector<bool> told;
  };
  // With no file, or with one cut off in the middle of `true`, the windows are told nothing; a
  // stored false is still told, as a choice of light.
  for (const Case& c : {Case{nullptr, {}}, Case{"{\"dark_mode\":true}", {true}},
                        Case{"{\"dark_mode\":false}", {false}}, Case{"{\"dark_mode\":tr", {}}}) {
    const auto file = home_.path() / "config" / "app.penrook.PenRook" / "state.json";
    // Clears what the case before wrote; a file that is not there is no error.
    std::filesystem::remove(file);
    if (c.state) {
      std::filesystem::create_directories(file.parent_path());
      testing::write_text(file, c.state);
    }
    PostingShell shell;
    ASSERT_TRUE(setup_app(shell, 1ms).ok());
    EXPECT_EQ(shell.dark_themes, c.told) << (c.state ? c.state : "no file");
    EXPECT_TRUE(shell.run_posted(5s));
  }
}

TEST_F(LaunchSetup, MenuBarFailureIsReturnedAndNoRevealStarts) {
  shell_.windows = {"splashscreen", "main"};
  shell_.fail_menu = true;
  const Status status = setup_app(shell_, 20ms);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "menu bar refused");
  // The wait is fifteen times the 20 ms delay, so a reveal started by mistake would have posted by
  // then.
  EXPECT_FALSE(shell_.run_posted(300ms));
  EXPECT_TRUE(shell_.calls.empty());
}

TEST_F(LaunchSetup, RevealClosesTheSplashThenShowsAndFocusesMain) {
  struct Case {
    const char* name;
    std::vector<std::string> windows;
    std::vector<std::string> calls;
  };
  // Each window is handled on its own: a missing splash does not keep the editor from being shown,
  // and a missing editor does not keep the splash open.
  const std::vector<Case> cases{
      {"both windows", {"splashscreen", "main"}, {"close:splashscreen", "show:main", "focus:main"}},
      {"splash closed early", {"main"}, {"show:main", "focus:main"}},
      {"editor closed early", {"splashscreen"}, {"close:splashscreen"}},
      {"no windows", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostingShell shell;
    shell.windows = c.windows;
    // Taken before setup_app, so the measured span includes the whole delay and cannot come out
    // short by the cost of starting the thread.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(setup_app(shell, 50ms).ok());
    // Nothing happens to the windows before the delay has passed.
    EXPECT_TRUE(shell.calls.empty());
    // Must hold before the next check: without a post, first_posted() would be a default time and
    // the difference meaningless.
    ASSERT_TRUE(shell.run_posted(5s));
    EXPECT_GE(shell.first_posted() - started, 50ms);
    EXPECT_EQ(shell.calls, c.calls);
    EXPECT_FALSE(shell.has_window("splashscreen"));
  }
}

// An empty handler, not SIG_IGN: an ignored signal would not interrupt a sleep, and the default
// action of SIGUSR1 would end the test program.
void ignore_signal(int) {}

// A signal that interrupts the sleep does not cut the delay short.
TEST_F(LaunchSetup, InterruptedSleepStillWaitsTheWholeDelay) {
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  shell_.windows = {"splashscreen", "main"};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(setup_app(shell_, 400ms).ok());

  // With this thread blocking the signal, the process-wide signal goes to the
  // sleeping reveal thread.
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // Has to come after setup_app: a new thread inherits its creator's mask, so blocking earlier
  // would shield the reveal thread as well.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &old_mask), 0);
  // The signals fall at about 50, 100, 150 and 200 ms, well inside the 400 ms delay. A sleep that
  // gave up at the first one would post after some 50 ms and fail the time check below.
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(50ms);
    ::kill(::getpid(), SIGUSR1);
  }

  ASSERT_TRUE(shell_.run_posted(5s));
  EXPECT_GE(shell_.first_posted() - started, 400ms);
  EXPECT_EQ(shell_.calls,
            (std::vector<std::string>{"close:splashscreen", "show:main", "focus:main"}));

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace penrook
