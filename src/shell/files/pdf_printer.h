// Save as PDF through the engine's own print: the page in a view is printed, through
// its print style sheet, to a PDF of vector text on A4 portrait, without a dialog.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/pdf/printed_pdf.h"

namespace penrook::shell {

// Called once, on the main thread: the number of pages written (0 when it could not
// be read from the file), or the error text.
using PdfPrinted = std::function<void(Result<int>)>;

// Prints the page of `view` to a temporary file, finishes it (title `title`, creator
// PenRook, text of every glyph form, `links` made live, font files cut down to the
// glyphs drawn) and puts it at `path` the way saves replace a file: whole or not at
// all. Returns at once.
void print_to_pdf(WebKitWebView* view, const std::string& path, const std::string& title,
                  std::vector<PdfLink> links, PdfPrinted done);

}  // namespace penrook::shell
