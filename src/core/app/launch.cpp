#include "core/app/launch.h"

#include <time.h>

#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "core/app/file_url.h"
#include "core/base/json_text.h"
#include "core/menu/menu_model.h"
#include "core/menu/spelling.h"
#include "core/platform/window_spec.h"
#include "core/settings/settings.h"
#include "core/settings/ui_state.h"

namespace penrook {

namespace {

timespec monotonic_deadline(std::chrono::milliseconds delay) {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  t.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec += static_cast<long>(ns % 1'000'000'000);
  if (t.tv_nsec >= 1'000'000'000) {
    t.tv_sec += 1;
    t.tv_nsec -= 1'000'000'000;
  }
  return t;
}

// An absolute deadline makes a sleep that a signal interrupts go on for exactly the
// time that remains. The clock is read again after every wake-up, since some systems
// end an interrupted sleep without reporting EINTR.
void sleep_until(const timespec& deadline) {
  for (;;) {
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec ||
        (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
      return;
  }
}

// Runs on the main thread: the splash screen goes, the editor window comes forward.
// A missing window is skipped and a refused request is ignored.
void swap_splash_for_main(Shell& shell) {
  if (shell.has_window(window_label::kSplash)) (void)shell.close_window(window_label::kSplash);
  if (shell.has_window(window_label::kMain)) {
    (void)shell.show_window(window_label::kMain);
    (void)shell.focus_window(window_label::kMain);
  }
}

// The background task: it holds only the shell, which lives as long as the process,
// and it touches neither the settings nor the pending file.
void reveal_main_window(Shell& shell, timespec deadline) {
  sleep_until(deadline);
  shell.post_to_main([&shell] { swap_splash_for_main(shell); });
}

}  // namespace

void handle_open_urls(Shell& shell, PendingFile& pending, const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    std::optional<std::string> path = file_url_to_path(url);
    if (!path) continue;
    // Stored first, so that a page that has not yet taken its file still finds it.
    pending.store(*path);
    shell.emit("open-file", json::quote(*path));
  }
}

Status setup_app(Shell& shell) {
  return setup_app(shell, kRevealDelay);
}

Status setup_app(Shell& shell, std::chrono::milliseconds reveal_delay) {
  const Settings settings = load_settings();
  const UiState state = load_ui_state();
  if (Status built = build_menu(shell, settings.recent, settings.show_frontmatter, state); !built)
    return built;
  apply_spelling(shell, state);
  // The user's dark or light choice from an earlier run; without one the windows keep
  // the desktop's theme, which the page follows too.
  if (state.dark_mode) shell.use_dark_theme(*state.dark_mode);

  const timespec deadline = monotonic_deadline(reveal_delay);
  try {
    std::thread(reveal_main_window, std::ref(shell), deadline).detach();
  } catch (const std::system_error& e) {
    // Without the task the editor window would never be shown.
    return Error{std::string("cannot start the reveal task: ") + e.what()};
  }
  return {};
}

}  // namespace penrook
