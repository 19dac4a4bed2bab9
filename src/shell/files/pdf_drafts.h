// Save as PDF prints while the user is still choosing the file: a draft is the page
// printed and finished in memory, waiting for the path to put it at. The save dialog's
// own time (half a second from the Return key in GTK's) then covers the print, and
// the answer only has the file written. Drafts belong to the view that made them.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/pdf/pdf_links.h"

namespace penrook::shell {

// Called once, on the main thread: the number of pages written (0 when it could not
// be read from the file), or the error text.
using PdfPrinted = std::function<void(Result<int>)>;

// Starts printing the page of `view` (see print_page_to_pdf(), which calls `printed`)
// and returns the draft's number, never 0. A view's older drafts that no save waits
// for are dropped.
unsigned start_pdf_draft(WebKitWebView* view, std::string title, std::vector<PdfLink> links,
                         std::function<void()> printed);

// Puts draft `draft` of `view` at `path`, once it is finished, the way saves replace a
// file: whole or not at all; then forgets it. `done` gets the pages or the error.
void save_pdf_draft(WebKitWebView* view, unsigned draft, const std::string& path, PdfPrinted done);

// Forgets draft `draft` of `view`; a print still on its way is thrown away when done.
void drop_pdf_draft(WebKitWebView* view, unsigned draft);

// A draft saved at once: prints the page of `view` to `path`.
void print_to_pdf(WebKitWebView* view, const std::string& path, std::string title,
                  std::vector<PdfLink> links, PdfPrinted done);

}  // namespace penrook::shell
