// Facts about the program fixed when it is built.
#pragma once

#include <string_view>

#include "core/base/translation.h"

namespace penrook {

inline constexpr std::string_view kProductName = "PenRook";
inline constexpr std::string_view kVersion = "0.0.1";
inline constexpr std::string_view kReleaseDate = "2026-07-09";
inline constexpr std::string_view kAppId = "app.penrook.PenRook";
inline constexpr std::string_view kWebsiteUrl = "https://penrook.app";
inline constexpr std::string_view kWebsiteLabel = N_("Visit penrook.app");

}  // namespace penrook
