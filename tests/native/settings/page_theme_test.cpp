// The look a page starts with: the user's stored choice, else what the desktop says,
// read as the web engine reads it for prefers-color-scheme.
#include "core/settings/page_theme.h"

#include <gtest/gtest.h>

#include <optional>

namespace penrook {
namespace {

TEST(PageTheme, TheDesktopPrefersDarkBySwitchThemeNameOrForcedVariant) {
  struct Case {
    const char* what;
    DesktopTheme desktop;
    bool dark;
  };
  // {switch, theme name, GTK_THEME}
  const Case cases[] = {
      {"nothing said", {false, "", ""}, false},
      {"a light theme", {false, "Adwaita", ""}, false},
      {"the switch", {true, "Adwaita", ""}, true},
      {"a -dark theme", {false, "Adwaita-dark", ""}, true},
      {"a -Dark theme", {false, "Materia-Dark", ""}, true},
      {"a :dark theme name", {false, "Adwaita:dark", ""}, true},
      {"dark only inside the name", {false, "Darkish-Green", ""}, false},
      {"a dark variant forced", {false, "Adwaita", "Adwaita:dark"}, true},
      {"a light theme forced", {false, "", "Adwaita"}, false},
      // GTK_THEME names a theme and its variant after a colon, never with a dash.
      {"a forced name ending in -dark", {false, "", "Adwaita-dark"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_prefers_dark(c.desktop), c.dark) << c.what;
}

TEST(PageTheme, TheStoredChoiceWinsOverTheDesktopUntilThereIsNone) {
  const DesktopTheme light{false, "", ""}, dark{true, "", ""};
  struct Case {
    std::optional<bool> stored;
    const DesktopTheme& desktop;
    bool starts_dark;
  };
  const Case cases[] = {
      {true, light, true},        {false, dark, false},         {true, dark, true},
      {std::nullopt, dark, true}, {std::nullopt, light, false},
  };
  for (const Case& c : cases) {
    UiState state;
    state.dark_mode = c.stored;
    EXPECT_EQ(page_starts_dark(state, c.desktop), c.starts_dark)
        << (c.stored ? (*c.stored ? "stored dark" : "stored light") : "no choice") << " on a "
        << (c.desktop.prefers_dark ? "dark" : "light") << " desktop";
  }
}

}  // namespace
}  // namespace penrook
