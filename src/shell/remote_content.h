// No document reaches out by itself: every web view starts with a content filter of
// the engine that blocks every load from outside the app's own pages (images, style
// sheets, fonts, chart data, anything a document names), except data and blob
// addresses made on the page. The editor page lifts it for its open document when
// the user chooses Load, and puts it back when another document opens.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace penrook::shell {

// Starts compiling the filter, once; later calls do nothing. Nothing waits for it here:
// a wait that ran the main loop on its own would let requests in (an automation
// session, a second activation) before the program is ready to take them.
void prepare_remote_content_filter();

// Runs `task` once the filter is compiled, could not be, or took over ten seconds (then
// the program goes on without it, and says so): at once when that is already the case.
// Views load their pages through this, so that no page loads before its view is guarded.
void when_remote_content_filter_ready(std::function<void()> task);

// Blocks (allow false) or allows remote content for the view.
void set_remote_content_allowed(WebKitWebView* view, bool allow);

}  // namespace penrook::shell
