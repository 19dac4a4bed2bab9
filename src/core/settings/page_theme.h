// The dark or light look that a page starts with. It is settled before the page loads,
// so that a user who chose dark never sees a light frame: at the start of the program,
// in a window opened later, in the splash screen and in About alike.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings/ui_state.h"

namespace penrook {

// What the desktop says about dark, as the toolkit's settings and the environment give it.
struct DesktopTheme {
  bool prefers_dark = false;  // the toolkit's switch for the dark variant of its theme
  std::string theme_name;     // the toolkit's theme, such as "Adwaita-dark"
  std::string forced_theme;   // a theme forced by the environment ("Adwaita:dark"); "" when none
};

// Whether the desktop prefers dark: its switch, a theme named as a dark variant, or a
// forced dark variant. The web engine reads the same three for prefers-color-scheme, so
// a page that follows the desktop starts as it goes on.
bool desktop_prefers_dark(const DesktopTheme& desktop);

// The user's stored choice; until there is one, the desktop's preference.
bool page_starts_dark(const UiState& state, const DesktopTheme& desktop);

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// What a window shows before its page paints: the ground of the dark pages (the editor's
// dark theme), or the white of the light ones.
inline constexpr Rgb kDarkPageGround{0x12, 0x12, 0x12};
inline constexpr Rgb kLightPageGround{0xff, 0xff, 0xff};

}  // namespace penrook
