// The native side of the page bridge: one script message handler with reply per
// web view, answering command calls, dialogs and window requests of app pages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "core/bridge/commands.h"
#include "shell/gobject/signal_connection.h"

namespace penrook::shell {

// Installs the bridge script and its message handler on the web view's content
// manager. The handler runs commands with `commands`, which must outlive the returned
// connection; it is removed when the connection goes.
[[nodiscard]] SignalConnection attach_bridge(WebKitWebView* view, CommandContext& commands);

// Delivers an event to the page of one web view, if it is an app page.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

}  // namespace penrook::shell
