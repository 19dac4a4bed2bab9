// The web views' right-click menu keeps only what edits text: cut, copy, paste, select
// all and the spelling items (with the page's own Add to Dictionary and Ignore). Back, Forward,
// Stop and Reload (Reload would throw the document away), and opening or saving links and images,
// never appear.
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// What the menu of a web view offers beyond editing: Inspect Element (for automation
// and developer sessions), and where "Add to Dictionary" and "Ignore" are told, with
// the choice ("add" or "ignore") and the view they were chosen in.
struct ContextMenuOptions {
  bool inspect = false;
  void (*spelling_choice)(WebKitWebView* view, const char* choice) = nullptr;
};

// The "context-menu" handler; `options` points to the view's ContextMenuOptions, which
// outlive it.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                         WebKitHitTestResult* hit, gpointer options);

}  // namespace penrook::shell
