/*
 * Carries requests from a page's script to native code and events back to the page. attach_bridge
 * injects the script, registers the message handler and stores the view on the content manager,
 * where on_message finds it again. on_message admits app pages only and hands the message to
 * handle_message, which picks a branch by its "k" property. A returned text is sent at once, while
 * a dialog keeps the shared ReplyHandle and answers later. deliver_event goes the other way by
 * evaluating a script call in the page.
 */
#include "bridge.h"

#include <jsc/jsc.h>

#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge_script.h"
#include "commands.h"
#include "file_dialog.h"
#include "gobject_ptr.h"
#include "gtk_shell.h"
#include "uri_scheme.h"

namespace penrook::shell {
namespace {

using nlohmann::json;

// The signal name in attach_bridge repeats this name as its detail, so the two must change
// together.
constexpr const char* kHandlerName = "penrook";

// The result is spliced in unquoted, so it must already be JSON text: "null" gives {"ok":null}.
std::string ok_reply(const std::string& result_json) {
  return "{\"ok\":" + result_json + "}";
}

// The replace handler turns invalid UTF-8 into the replacement character; by default dump would
// throw, and this also runs inside the catch blocks of on_message.
std::string error_reply(const std::string& text) {
  return json{{"err", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A string property of the message object, or nothing.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
  // A missing property comes back as an undefined value, not as null, so the string test below is
  // what rejects it. Numbers and objects are rejected too, not converted.
  auto value = adopt(jsc_value_object_get_property(message, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

// Holds the reply and its JavaScript context until an asynchronous answer is ready.
struct ReplyHandle {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Takes its own references, because the signal only lends the reply and the context for the
  // duration of the handler.
  ReplyHandle(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~ReplyHandle() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  // A copy would release both references a second time; sharing goes through shared_ptr instead.
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;

  void send(const std::string& text) const {
    auto value = adopt(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }
};

// GTK returns the topmost ancestor even when it is not a window, for example the view itself while
// it has no parent, hence the type check.
GtkWindow* window_of(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// The button press happened inside the page, so there is no GDK event to take coordinates from.
// The pointer's current root position stands in for it, with button 1 as the one held down.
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
std::optional<std::string> handle_message(WebKitWebView* view, GtkShell* shell, JSCValue* message,
                                          const std::shared_ptr<ReplyHandle>& handle) {
  if (!jsc_value_is_object(message)) return error_reply("malformed bridge message");
  const auto kind = string_property(message, "k");
  if (!kind) return error_reply("malformed bridge message");

  if (*kind == "invoke") {
    const auto command = string_property(message, "c");
    const auto args = string_property(message, "a");
    if (!command || !args) return error_reply("malformed bridge message");
    // The command runs to its end here, on the thread that delivered the message, so its result
    // can be returned directly.
    auto result = run_command(shell->commands(), *command, *args);
    return result ? ok_reply(*result) : error_reply(result.error());
  }
  if (*kind == "open" || *kind == "save") {
    const auto options = string_property(message, "o").value_or("{}");
    GtkWindow* parent = window_of(view);
    // The callback's copy of the handle keeps the reply alive after on_message has returned.
    show_file_dialog(parent, *kind == "save" ? DialogKind::kSave : DialogKind::kOpen, options,
                     [handle](std::string answer) { handle->send(ok_reply(answer)); });
    // Nothing tells on_message not to answer; the dialog's callback does that.
    return std::nullopt;
  }
  if (*kind == "title") {
    const auto title = string_property(message, "t");
    GtkWindow* window = window_of(view);
    if (!title || !window) return error_reply("no window to title");
    gtk_window_set_title(window, title->c_str());
    return ok_reply("null");
  }
  // Replies with success even when there is no window or pointer to start a move with.
  if (*kind == "drag") {
    if (GtkWindow* window = window_of(view)) start_window_move(window);
    return ok_reply("null");
  }
  return error_reply("unknown bridge request '" + *kind + "'");
}

gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                    WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), "penrook-view"));
  // Made before the try block so that the failure branches can still answer the page.
  auto handle = std::make_shared<ReplyHandle>(reply, jsc_value_get_context(message));
  std::optional<std::string> answer;
  // Exceptions must end here, since the caller is GLib's C signal code, which cannot be unwound
  // through.
  try {
    // Only the program's own pages may reach the native part.
    if (!view || !is_app_page(view))
      answer = error_reply("the bridge is only available to PenRook's own pages");
    else
      answer = handle_message(view, shell, message, handle);
  } catch (const std::exception& e) {
    answer = error_reply(std::string("internal error: ") + e.what());
  } catch (...) {
    answer = error_reply("internal error");
  }
  if (answer) handle->send(*answer);
  // TRUE tells WebKit that the reply is dealt with, now or later through the kept reference.
  return TRUE;
}

}  // namespace

// The address is null until something has been loaded, which counts as not an app page.
bool is_app_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && std::strncmp(uri, kAppOrigin, std::strlen(kAppOrigin)) == 0;
}

void attach_bridge(WebKitWebView* view, WebKitUserContentManager* manager, GtkShell* shell) {
  // Stores a plain pointer without a reference; on_message reads it back under the same key.
  g_object_set_data(G_OBJECT(manager), "penrook-view", view);
  static const char* const kAllow[] = {"penrook://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference to the script, so this one can go.
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::penrook", G_CALLBACK(on_message),
                   shell);
}

// The payload goes into the script as it stands and must be valid JSON. Event "saved" with payload
// {"n":1} calls __penrookDeliver("saved",{"n":1}); the check in front skips pages that have not
// defined the function.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  if (!is_app_page(view)) return;
  const std::string script = "window.__penrookDeliver && window.__penrookDeliver(" +
                             json(event).dump() + "," + payload_json + ");";
  // No callback is given, so the script's result and any error in it are dropped.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace penrook::shell
