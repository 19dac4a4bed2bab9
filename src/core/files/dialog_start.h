// Where a file dialog opens. A dialog given no folder shows the toolkit's "Recent"
// view, where a typed folder path is ignored, and a bare file name would otherwise be
// taken relative to whatever folder the process was started in.
#pragma once

#include <string>

namespace penrook {

struct DialogStart {
  std::string folder;  // an existing folder, always absolute
  std::string name;    // the file name a save dialog proposes; empty for none
};

// `default_path` is what the page proposes: a folder, a file path, a bare name or
// nothing. `document_path` is the document the page shows, empty when unsaved; a
// relative one is taken from the working folder, where it was opened. The
// dialog opens in the proposed folder (the folder itself, or the folder of a file
// path), else in the document's folder, else in `home`; a folder that no longer
// exists is skipped. A save dialog proposes the last part of a path that does not
// name a folder.
DialogStart dialog_start(const std::string& default_path, const std::string& document_path,
                         const std::string& home, bool save);

}  // namespace penrook
