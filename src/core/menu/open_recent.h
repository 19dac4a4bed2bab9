// File → Open Recent: the submenu built from the stored recent list, and the
// `add_recent` command that keeps that list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/menu/menu_model.h"

namespace penrook {

class Shell;

// Open Recent lists at most this many files, and `add_recent` keeps no more.
inline constexpr std::size_t kRecentLimit = 10;

// Open Recent for this list: its first entries, a separator and Clear Menu, or only
// the disabled "No Recent Files" when the list is empty.
MenuEntry build_open_recent(const std::vector<std::string>& recent);

// The label of an Open Recent entry: the path's file name, or the whole path when it has none.
std::string recent_label(const std::string& path);

// Records `path` at the head of the recent list and rebuilds the bar.
Status add_recent(Shell& shell, const std::string& path);

}  // namespace penrook
