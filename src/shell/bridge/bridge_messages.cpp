#include "shell/bridge/bridge_messages.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "core/base/json_text.h"
#include "core/pdf/printed_pdf.h"
#include "shell/bridge/close_guard.h"
#include "shell/files/file_dialog.h"
#include "shell/files/pdf_drafts.h"
#include "shell/gobject/toplevel_window.h"
#include "shell/webview/remote_content.h"

namespace penrook::shell {
namespace {

// One message being answered.
struct Message {
  const BridgeTarget& target;
  JSCValue* object;
  const std::shared_ptr<ReplyHandle>& reply;

  GtkWindow* window() const { return toplevel_window(GTK_WIDGET(target.view)); }

  // A string argument, or nothing when it is missing or not a string.
  std::optional<std::string> text(const char* name) const {
    auto value = adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    GCharPtr text(jsc_value_to_string(value.get()));
    return std::string(text.get());
  }

  // A yes-or-no argument, as JavaScript judges truth; missing is no.
  bool flag(const char* name) const {
    auto value = adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_to_boolean(value.get());
  }
};

using Answer = std::optional<std::string>;

std::string malformed() {
  return error_reply("malformed bridge message");
}

std::string done() {
  return ok_reply("null");
}

// Runs a command of the command table. Most answer at once; a streamed scan answers
// when it ends.
Answer invoke(const Message& m) {
  const auto command = m.text("command");
  const auto args = m.text("args");
  if (!command || !args) return malformed();
  start_command(m.target.commands, *command, *args, [reply = m.reply](Result<std::string> result) {
    reply->send(result ? ok_reply(*result) : error_reply(result.error()));
  });
  return std::nullopt;
}

Answer file_dialog(const Message& m, DialogKind kind) {
  show_file_dialog(m.window(), kind, m.text("options").value_or("{}"),
                   m.text("document").value_or(""),
                   [reply = m.reply](std::string answer) { reply->send(ok_reply(answer)); });
  return std::nullopt;
}

Answer open_dialog(const Message& m) {
  return file_dialog(m, DialogKind::kOpen);
}

Answer save_dialog(const Message& m) {
  return file_dialog(m, DialogKind::kSave);
}

// Save as PDF's answer: the pages written, or why not.
PdfPrinted pages_reply(const std::shared_ptr<ReplyHandle>& reply) {
  return [reply](Result<int> pages) {
    reply->send(pages ? ok_reply(json::sorted_text({{"pages", *pages}}))
                      : error_reply(pages.error()));
  };
}

// A draft's number as the page sends it back: decimal text, never 0.
std::optional<unsigned> draft_number(const Message& m) {
  const auto text = m.text("draft");
  if (!text || text->empty() || text->size() > 9 ||
      text->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  unsigned number = 0;
  std::from_chars(text->data(), text->data() + text->size(), number);
  return number ? std::optional(number) : std::nullopt;
}

// Save as PDF: the page has filled its print area; the engine prints it to the file.
Answer print_pdf(const Message& m) {
  const auto path = m.text("path");
  const auto title = m.text("title");
  const auto links_json = m.text("links");
  if (!path || !title || !links_json) return malformed();
  auto links = parse_pdf_links(*links_json);
  if (!links) return error_reply(links.error());
  print_to_pdf(m.target.view, *path, *title, std::move(*links), pages_reply(m.reply));
  return std::nullopt;
}

// The same print begun before the file is chosen. Answers the draft's number once the
// engine is done with the page, which may then change its print area again.
Answer start_draft(const Message& m) {
  const auto title = m.text("title");
  const auto links_json = m.text("links");
  if (!title || !links_json) return malformed();
  auto links = parse_pdf_links(*links_json);
  if (!links) return error_reply(links.error());
  auto draft = std::make_shared<unsigned>(0);
  *draft = start_pdf_draft(m.target.view, *title, std::move(*links), [draft, reply = m.reply] {
    reply->send(ok_reply(json::sorted_text({{"draft", std::to_string(*draft)}})));
  });
  return std::nullopt;
}

Answer save_draft(const Message& m) {
  const auto draft = draft_number(m);
  const auto path = m.text("path");
  if (!draft || !path) return malformed();
  save_pdf_draft(m.target.view, *draft, *path, pages_reply(m.reply));
  return std::nullopt;
}

Answer drop_draft(const Message& m) {
  const auto draft = draft_number(m);
  if (!draft) return malformed();
  drop_pdf_draft(m.target.view, *draft);
  return done();
}

Answer set_title(const Message& m) {
  const auto title = m.text("title");
  GtkWindow* window = m.window();
  if (!title || !window) return error_reply("no window to title");
  gtk_window_set_title(window, title->c_str());
  return done();
}

// Moves the window with the pointer, for pages that draw their own title bar.
Answer start_dragging(const Message& m) {
  GtkWindow* window = m.window();
  if (!window) return done();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return done();
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  return done();
}

Answer set_edited(const Message& m) {
  set_page_edited(m.target.view, m.flag("edited"));
  return done();
}

// The page's answer to the close guard's question.
Answer close_confirmed(const Message& m) {
  confirm_close(m.target.view, m.flag("quit"));
  return done();
}

Answer allow_remote(const Message& m) {
  if (!m.flag("allow")) {
    block_remote_content(m.target.view);
  } else if (auto allowed = allow_remote_content(m.target.view); !allowed) {
    return error_reply(allowed.error());
  }
  return done();
}

using Handler = Answer (*)(const Message&);

constexpr std::array<std::pair<std::string_view, Handler>, 12> kHandlers{{
    {"invoke", invoke},
    {"open_dialog", open_dialog},
    {"save_dialog", save_dialog},
    {"print_pdf", print_pdf},
    {"print_pdf_draft", start_draft},
    {"save_pdf_draft", save_draft},
    {"drop_pdf_draft", drop_draft},
    {"set_title", set_title},
    {"start_dragging", start_dragging},
    {"set_edited", set_edited},
    {"close_confirmed", close_confirmed},
    {"allow_remote_content", allow_remote},
}};

}  // namespace

std::optional<std::string> answer_message(const BridgeTarget& target, JSCValue* message,
                                          const std::shared_ptr<ReplyHandle>& reply) {
  if (!jsc_value_is_object(message)) return malformed();
  const Message m{target, message, reply};
  const auto name = m.text("name");
  if (!name) return malformed();
  for (const auto& [handled, handler] : kHandlers)
    if (handled == *name) return handler(m);
  return error_reply("unknown bridge request '" + *name + "'");
}

}  // namespace penrook::shell
