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

// Called once, on the main thread: the finished file's bytes and page count (0 when
// it could not be read from the file), or the error text.
using PdfFinished = std::function<void(Result<FinishedPdf>)>;

// Prints the page of `view` to a temporary file and finishes it (title `title`,
// creator PenRook, text of every glyph form, `links` made live, font files cut down to
// the glyphs drawn) on a worker thread, so the main loop stays free while it works.
// Prints take turns, one at a time. `printed` is called once the engine is done with
// the page (or could not print it), so that the page may change what it prints; then
// `done`. Nothing is left on disk. Returns at once.
void print_page_to_pdf(WebKitWebView* view, std::string title, std::vector<PdfLink> links,
                       std::function<void()> printed, PdfFinished done);

}  // namespace penrook::shell
