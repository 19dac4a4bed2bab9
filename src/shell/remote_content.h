// No document reaches out by itself: every web view starts with a content filter of
// the engine that blocks every load from outside the app's own pages (images, style
// sheets, fonts, chart data, anything a document names), except data and blob
// addresses made on the page. The editor page lifts it for its open document when
// the user chooses Load, and puts it back when another document opens.
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// Compiles the filter once, waiting for the engine (a few milliseconds at start-up),
// so that no view exists without it. Later calls do nothing.
void prepare_remote_content_filter();

// Blocks (allow false) or allows remote content for the view.
void set_remote_content_allowed(WebKitWebView* view, bool allow);

}  // namespace penrook::shell
