// The open and save dialogs that pages reach through the bridge.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace penrook::shell {

enum class DialogKind { kOpen, kSave };

// Shows a native dialog modal to `parent`, configured from the page's JSON options
// (directory, multiple, defaultPath, filters, title), and calls `done` with the JSON
// text of the answer: a path, a list of paths, or null when cancelled. The dialog opens
// in the folder defaultPath names, else next to `document_path` (the page's document,
// empty when it has none), else in the home folder.
void show_file_dialog(GtkWindow* parent, DialogKind kind, const std::string& options_json,
                      const std::string& document_path, std::function<void(std::string)> done);

}  // namespace penrook::shell
