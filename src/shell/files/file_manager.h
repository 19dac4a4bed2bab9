// Showing a folder in the desktop's file manager.
#pragma once

#include <string>

namespace penrook::shell {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems on the
// session bus) to show `dir`; when there is no such service or the call fails,
// starts xdg-open on the folder instead. Returns at once; the answer comes later on
// the main loop and every failure is dropped.
void show_folder_in_file_manager(const std::string& dir);

}  // namespace penrook::shell
