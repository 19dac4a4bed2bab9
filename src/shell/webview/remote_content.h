// No document reaches out by itself: every web view starts with a content filter of
// the engine that blocks every load from outside the app's own pages (images, style
// sheets, fonts, chart data, anything a document names), except data and blob
// addresses made on the page. The editor page lifts it for its open document when
// the user chooses Load, and puts it back when another document opens.
//
// The filter is compiled into a store on disk, which can fail (a cache folder that
// cannot be written, a full disk) or take too long. The block then holds all the same:
// while the filter is not in place, the app's pages are served with a
// Content-Security-Policy that lets nothing in from the network, and Load says why it
// cannot lift it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "core/base/result.h"

namespace penrook::shell {

// Starts compiling the filter, once; later calls do nothing. Nothing waits for it here:
// a wait that ran the main loop on its own would let requests in (an automation
// session, a second activation) before the program is ready to take them.
void prepare_remote_content_filter();

// Runs `task` once the filter is compiled, could not be, or took over ten seconds (then
// the pages are guarded by their policy alone, and the program says so): at once when
// that is already the case. Views load their pages through this, so that a page loads
// under the filter whenever the filter can be had.
void when_remote_content_filter_ready(std::function<void()> task);

// Puts the block back on the view.
void block_remote_content(WebKitWebView* view);

// Lifts the block for the view, or says why it cannot: the filter is not in place for
// the page the view shows, which was then served under the no-network policy.
Status allow_remote_content(WebKitWebView* view);

// The Content-Security-Policy for an answer to a penrook:// request from `view` (null
// when the engine names none): scripts from the app's own files only, and no network
// either when the filter does not guard the view. A view served once under the
// no-network policy keeps it for every later answer.
const char* remote_content_policy_for(WebKitWebView* view);

}  // namespace penrook::shell
