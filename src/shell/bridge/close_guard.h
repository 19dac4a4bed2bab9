// Closing a window whose page holds unsaved edits asks the page first. The page tells
// the view whether it holds edits; a close or quit of such a view is held back and
// the page is sent `close-requested` ("close" or "quit"); once the user has answered
// (saved, or chosen not to), the page confirms and the close goes on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace penrook::shell {

// What the page last reported.
void set_page_edited(WebKitWebView* view, bool edited);

// True when the view's window may close now; otherwise the page was asked and the
// close must wait for its confirmation. `quitting` says what the page is asked about.
bool may_close(WebKitWebView* view, bool quitting);

// The page's confirmation: the held-back close (or quit) goes on without asking again.
void confirm_close(WebKitWebView* view, bool quitting);

}  // namespace penrook::shell
