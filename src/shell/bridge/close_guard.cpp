/*
 * Keeps two marks on the web view itself, one for unsaved edits and one for a confirmed close, so
 * they live and die with the view. A close is held back while the first stands without the second,
 * and the page is sent an event to answer.
 */
#include "shell/bridge/close_guard.h"

#include "core/base/json_text.h"
#include "shell/bridge/bridge.h"
#include "shell/gobject/toplevel_window.h"

namespace penrook::shell {
namespace {

constexpr const char* kEditedKey = "penrook-page-edited";
constexpr const char* kConfirmedKey = "penrook-close-confirmed";

bool flag(WebKitWebView* view, const char* key) {
  return g_object_get_data(G_OBJECT(view), key) != nullptr;
}

void set_flag(WebKitWebView* view, const char* key, bool on) {
  // A cleared mark is stored as null, so flag() reads it the same as one that was never set.
  g_object_set_data(G_OBJECT(view), key, on ? GINT_TO_POINTER(1) : nullptr);
}

}  // namespace

void set_page_edited(WebKitWebView* view, bool edited) {
  set_flag(view, kEditedKey, edited);
}

bool may_close(WebKitWebView* view, bool quitting) {
  if (!flag(view, kEditedKey) || flag(view, kConfirmedKey)) return true;
  deliver_event(view, "close-requested", json::quote(quitting ? "quit" : "close"));
  return false;
}

void confirm_close(WebKitWebView* view, bool quitting) {
  // The mark has to be set before the quit or close begins, since may_close() holds an edited view
  // back without it.
  set_flag(view, kConfirmedKey, true);
  if (quitting) {
    if (GApplication* app = g_application_get_default()) g_application_quit(app);
  } else if (GtkWindow* window = toplevel_window(GTK_WIDGET(view))) {
    gtk_window_close(window);
  }
}

}  // namespace penrook::shell
