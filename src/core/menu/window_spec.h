// The four windows of the program, each described once and created from its
// description by the shell.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/base/translation.h"

namespace penrook {

// The constants below fill this in by position, so a member added, removed or moved here shifts
// the values after it; the six flags in a row could swap meaning with no compile error. The text
// views own nothing and need storage that outlives the spec, as the string literals below have.
struct WindowSpec {
  std::string_view label;
  std::string_view page;
  std::optional<std::string_view> title;  // none: the window has no title bar
  int width = 0;
  int height = 0;
  // Given below for the two windows that can be resized; the two of fixed size leave both minimums
  // out.
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool created_at_startup = false;
  bool centred = false;  // exact screen centre; otherwise the window system places it
  bool resizable = true;
  bool framed = true;
  bool visible = true;
  bool always_on_top = false;
};

// The six flags read: created at start-up, centred, not resizable, no frame, visible, on top.
inline constexpr WindowSpec kSplashWindow{"splashscreen",
                                          "splashscreen.html",
                                          std::nullopt,
                                          440,
                                          320,
                                          std::nullopt,
                                          std::nullopt,
                                          true,
                                          true,
                                          false,
                                          false,
                                          true,
                                          true};
// The fifth flag is false: the window is created at start-up but hidden, and stays unseen until
// something shows it.
inline constexpr WindowSpec kMainWindow{"main", "index.html", "PenRook", 1100, 760,   640,  420,
                                        true,   false,        true,      true, false, false};
// A constexpr title can hold only the untranslated text; a translation has to be looked up when
// the title is used.
inline constexpr WindowSpec kSettingsWindow{"settings",
                                            "settings.html",
                                            N_("PenRook Settings"),
                                            720,
                                            560,
                                            560,
                                            420,
                                            false,
                                            false,
                                            true,
                                            true,
                                            true,
                                            false};
// The third flag turns resizing off, so the size above is the one it keeps.
inline constexpr WindowSpec kAboutWindow{"about",      "about.html", N_("About PenRook"),
                                         380,          480,          std::nullopt,
                                         std::nullopt, false,        false,
                                         false,        true,         true,
                                         false};

// Created by the start-up, in this order.
inline constexpr std::array<const WindowSpec*, 2> kStartupWindows{&kSplashWindow, &kMainWindow};

}  // namespace penrook
