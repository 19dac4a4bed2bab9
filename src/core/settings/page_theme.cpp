/*
 * Settles dark or light: a stored choice wins even when it is false, and the desktop's hints,
 * tried in turn, count only while none is stored.
 */
#include "core/settings/page_theme.h"

#include <string_view>

namespace penrook {

bool desktop_prefers_dark(const DesktopTheme& desktop) {
  if (desktop.prefers_dark) return true;
  const std::string_view name = desktop.theme_name;
  if (name.ends_with("-dark") || name.ends_with("-Dark") || name.ends_with(":dark")) return true;
  return std::string_view(desktop.forced_theme).ends_with(":dark");
}

bool page_starts_dark(const UiState& state, const DesktopTheme& desktop) {
  return state.dark_mode.value_or(desktop_prefers_dark(desktop));
}

}  // namespace penrook
