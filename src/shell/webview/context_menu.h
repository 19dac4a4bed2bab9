// The web views' right-click menu keeps only what edits text: cut, copy, paste, select
// all and the spelling items. Back, Forward, Stop and Reload (Reload would throw the
// document away), and opening or saving links and images, never appear.
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// The "context-menu" handler; `inspect` (a gboolean as pointer) keeps Inspect Element,
// for automation and developer sessions.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                         WebKitHitTestResult* hit, gpointer inspect);

}  // namespace penrook::shell
