// Paints the PDF export's pages with the engine itself: a hidden web view of the same
// web process lays out the page's paginated block exactly as the page did, painted at
// the export's scale, and each page is snapped and encoded as JPEG (and base64, to
// reach the page) off the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/paint_request.h"
#include "core/result.h"

namespace penrook::shell {

struct PaintedPage {
  int index = 0;            // from 0, top to bottom
  int rows = 0;             // image rows
  std::string jpeg_base64;  // the JPEG file
  int done = 0;             // pages encoded so far, this one included
  int total = 0;
};

// Called with each page as it is encoded, not necessarily in order.
using PaintProgress = std::function<void(const PaintedPage&)>;
// Called once, on the main thread, after the last page with the JSON text
// {"width": <image px>, "pages": <number of pages>}, or with the reason the engine
// could not paint (a layout that differs from the page's among them).
using PaintDone = std::function<void(Result<std::string>)>;

// Makes the hidden view for `asking` and loads its page ahead of a paint (while the
// user chooses the file); it goes after two minutes unused. Returns at once.
void prepare_page_painter(WebKitWebView* asking);

// Drops the view prepared for `asking`, when it is not painting (the dialog was cancelled).
void drop_page_painter(WebKitWebView* asking);

// Starts painting, in the view prepared for `asking` if there is one; `asking` is the
// view of the page that asks (the hidden view shares its web process). Returns at once.
void paint_pages(WebKitWebView* asking, PaintRequest request, PaintProgress progress,
                 PaintDone done);

}  // namespace penrook::shell
