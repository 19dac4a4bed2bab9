// The native side of the page bridge: one script message handler with reply per
// web view, answering command calls, dialogs and window requests of app pages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace penrook::shell {

class GtkShell;

// Installs the bridge script and its message handler on a web view's content manager.
void attach_bridge(WebKitWebView* view, WebKitUserContentManager* manager, GtkShell* shell);

// Delivers an event to the page of one web view, if it is an app page.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// Whether a web view currently shows a page of the app scheme.
bool is_app_page(WebKitWebView* view);

}  // namespace penrook::shell
