#include "shell/bridge/bridge.h"

#include <jsc/jsc.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/base/json_text.h"
#include "core/bridge/app_uri.h"
#include "shell/bridge/bridge_script.h"
#include "shell/bridge/close_guard.h"
#include "shell/files/file_dialog.h"
#include "shell/files/pdf_printer.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/toplevel_window.h"
#include "shell/webview/remote_content.h"

namespace penrook::shell {
namespace {

constexpr const char* kHandlerName = "penrook";

// What the message handler works for; freed when the handler is disconnected.
struct BridgeTarget {
  WebKitWebView* view;
  CommandContext& commands;
};

std::string ok_reply(const std::string& result_json) {
  return "{\"ok\":" + result_json + "}";
}

std::string error_reply(std::string_view text) {
  return "{\"err\":" + json::quote(text) + "}";
}

// A string property of the message object, or nothing.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
  auto value = adopt(jsc_value_object_get_property(message, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

// Holds the reply and its JavaScript context until an asynchronous answer is ready.
class ReplyHandle {
 public:
  ReplyHandle(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}

  void send(const std::string& text) const {
    auto value = adopt(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

void start_window_move(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
}

// Answers one message. Returns the reply text for synchronous answers, nothing when
// the answer comes later (dialogs).
std::optional<std::string> handle_message(const BridgeTarget& target, JSCValue* message,
                                          const std::shared_ptr<ReplyHandle>& handle) {
  if (!jsc_value_is_object(message)) return error_reply("malformed bridge message");
  const auto kind = string_property(message, "k");
  if (!kind) return error_reply("malformed bridge message");

  GtkWindow* window = toplevel_window(GTK_WIDGET(target.view));
  if (*kind == "invoke") {
    const auto command = string_property(message, "c");
    const auto args = string_property(message, "a");
    if (!command || !args) return error_reply("malformed bridge message");
    // Most commands answer at once; a streamed scan answers when it ends.
    start_command(target.commands, *command, *args, [handle](Result<std::string> result) {
      handle->send(result ? ok_reply(*result) : error_reply(result.error()));
    });
    return std::nullopt;
  }
  if (*kind == "open" || *kind == "save") {
    const auto options = string_property(message, "o").value_or("{}");
    const auto document = string_property(message, "d").value_or("");
    show_file_dialog(window, *kind == "save" ? DialogKind::kSave : DialogKind::kOpen, options,
                     document, [handle](std::string answer) { handle->send(ok_reply(answer)); });
    return std::nullopt;
  }
  if (*kind == "pdf") {
    // Save as PDF: the page has filled its print area; the engine prints it to the file.
    const auto path = string_property(message, "p");
    const auto title = string_property(message, "t");
    const auto links_json = string_property(message, "l");
    if (!path || !title || !links_json) return error_reply("malformed bridge message");
    auto links = parse_pdf_links(*links_json);
    if (!links) return error_reply(links.error());
    print_to_pdf(target.view, *path, *title, std::move(*links), [handle](Result<int> pages) {
      handle->send(pages ? ok_reply("{\"pages\":" + std::to_string(*pages) + "}")
                         : error_reply(pages.error()));
    });
    return std::nullopt;
  }
  if (*kind == "title") {
    const auto title = string_property(message, "t");
    if (!title || !window) return error_reply("no window to title");
    gtk_window_set_title(window, title->c_str());
    return ok_reply("null");
  }
  if (*kind == "edited" || *kind == "close" || *kind == "remote") {
    auto value = adopt(jsc_value_object_get_property(message, "v"));
    const bool on = value && jsc_value_to_boolean(value.get());
    if (*kind == "edited") {
      set_page_edited(target.view, on);
    } else if (*kind == "close") {
      confirm_close(target.view, on);
    } else if (!on) {
      block_remote_content(target.view);
    } else if (auto allowed = allow_remote_content(target.view); !allowed) {
      return error_reply(allowed.error());
    }
    return ok_reply("null");
  }
  if (*kind == "drag") {
    if (window) start_window_move(window);
    return ok_reply("null");
  }
  return error_reply("unknown bridge request '" + *kind + "'");
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& target = *static_cast<const BridgeTarget*>(data);
  auto handle = std::make_shared<ReplyHandle>(reply, jsc_value_get_context(message));
  std::optional<std::string> answer;
  try {
    // Only the program's own pages may reach the native part.
    if (!is_app_uri(webkit_web_view_get_uri(target.view)))
      answer = error_reply("the bridge is only available to PenRook's own pages");
    else
      answer = handle_message(target, message, handle);
  } catch (const std::exception& e) {
    answer = error_reply(std::string("internal error: ") + e.what());
  } catch (...) {
    answer = error_reply("internal error");
  }
  if (answer) handle->send(*answer);
  return TRUE;
}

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
  const std::string script = "window.__penrookDeliver && window.__penrookDeliver(" +
                             json::quote(event) + "," + payload_json + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace penrook::shell
