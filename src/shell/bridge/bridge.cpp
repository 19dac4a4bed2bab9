/*
 * Puts the injected script into a web view and answers the messages its pages post back. Each
 * message passes the page-address check, then goes to answer_message, which either returns the
 * reply text or keeps the shared reply handle to answer later. Events travel the other way, as
 * JavaScript evaluated in the page.
 */
#include "shell/bridge/bridge.h"

#include <jsc/jsc.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/base/json_text.h"
#include "core/bridge/app_uri.h"
#include "shell/bridge/bridge_messages.h"
#include "shell/bridge/bridge_reply.h"
#include "shell/bridge/bridge_script.h"

namespace penrook::shell {
namespace {

// Must equal the detail after "::" in the signal name that attach_bridge connects to, or
// on_message is not called.
constexpr const char* kHandlerName = "penrook";

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& target = *static_cast<const BridgeTarget*>(data);
  auto handle = std::make_shared<ReplyHandle>(reply, jsc_value_get_context(message));
  std::optional<std::string> answer;
  // GLib calls this handler from C code, which an exception must not unwind through, so each one
  // becomes an error reply.
  try {
    // Only the program's own pages may reach the native part.
    if (!is_app_uri(webkit_web_view_get_uri(target.view)))
      answer = error_reply("the bridge is only available to PenRook's own pages");
    else
      answer = answer_message(target, message, handle);
  } catch (const std::exception& e) {
    answer = error_reply(std::string("internal error: ") + e.what());
  } catch (...) {
    answer = error_reply("internal error");
  }
  // An empty answer means a handler kept a copy of the handle and sends through it later.
  if (answer) handle->send(*answer);
  return TRUE;
}

// GLib runs this when the closure is freed, after disconnection or with the manager, so the target
// lives as long as its handler.
void free_target(gpointer data, GClosure*) {
  delete static_cast<BridgeTarget*>(data);
}

}  // namespace

SignalConnection attach_bridge(WebKitWebView* view, CommandContext& commands) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string allowed_pages = std::string(kAppOrigin) + "*";
  const char* const allow[] = {allowed_pages.c_str(), nullptr};
  Owned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  const gulong id = g_signal_connect_data(manager, "script-message-with-reply-received::penrook",
                                          G_CALLBACK(on_message), new BridgeTarget{view, commands},
                                          free_target, GConnectFlags{});
  return SignalConnection(manager, id);
}

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  if (!is_app_uri(webkit_web_view_get_uri(view))) return;
  const std::string name = json::quote(event);
  // The payload goes in unquoted, so it must already be valid JSON: event "saved" with payload
  // {"n":1} calls __penrookDeliver("saved",{"n":1}). Where the page has not defined that function,
  // the event is dropped silently.
  const std::string script =
      "window.__penrookDeliver && window.__penrookDeliver(" + name + "," + payload_json + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace penrook::shell
