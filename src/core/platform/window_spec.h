// The four windows of the program, each described once and created from its
// description by the shell.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/base/translation.h"

namespace penrook {

// How the core, the shell and the pages name each window.
namespace window_label {
inline constexpr std::string_view kSplash = "splashscreen";
inline constexpr std::string_view kMain = "main";
inline constexpr std::string_view kSettings = "settings";
inline constexpr std::string_view kAbout = "about";
}  // namespace window_label

struct WindowSpec {
  std::string_view label;
  std::string_view page;
  std::optional<std::string_view> title;  // none: the window has no title bar
  int width = 0;
  int height = 0;
  std::optional<int> min_width = std::nullopt;
  std::optional<int> min_height = std::nullopt;
  bool created_at_startup = false;
  bool centred = false;  // exact screen centre; otherwise the window system places it
  bool resizable = true;
  bool framed = true;
  bool visible = true;
  bool always_on_top = false;
};

inline constexpr WindowSpec kSplashWindow{
    .label = window_label::kSplash,
    .page = "splashscreen.html",
    .title = std::nullopt,
    .width = 440,
    .height = 320,
    .created_at_startup = true,
    .centred = true,
    .resizable = false,
    .framed = false,
    .visible = true,
    .always_on_top = true,
};

inline constexpr WindowSpec kMainWindow{
    .label = window_label::kMain,
    .page = "index.html",
    .title = "PenRook",
    .width = 1100,
    .height = 760,
    .min_width = 640,
    .min_height = 420,
    .created_at_startup = true,
    .centred = false,
    .resizable = true,
    .framed = true,
    .visible = false,
    .always_on_top = false,
};

inline constexpr WindowSpec kSettingsWindow{
    .label = window_label::kSettings,
    .page = "settings.html",
    .title = N_("PenRook Settings"),
    .width = 720,
    .height = 560,
    .min_width = 560,
    .min_height = 420,
    .created_at_startup = false,
    .centred = false,
    .resizable = true,
    .framed = true,
    .visible = true,
    .always_on_top = false,
};

inline constexpr WindowSpec kAboutWindow{
    .label = window_label::kAbout,
    .page = "about.html",
    .title = N_("About PenRook"),
    .width = 380,
    .height = 480,
    .created_at_startup = false,
    .centred = false,
    .resizable = false,
    .framed = true,
    .visible = true,
    .always_on_top = false,
};

// Created by the start-up, in this order.
inline constexpr std::array<const WindowSpec*, 2> kStartupWindows{&kSplashWindow, &kMainWindow};

}  // namespace penrook
