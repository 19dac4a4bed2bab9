// The reply to one bridge message: the JSON text {"ok": result} or {"err": text}, sent
// back to the page's promise now or once an asynchronous answer is ready.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

// `result_json` is already JSON text (a command's answer), put in as it is.
std::string ok_reply(std::string_view result_json);
std::string error_reply(std::string_view text);

// Holds the reply and its JavaScript context until the answer is sent.
class ReplyHandle {
 public:
  ReplyHandle(WebKitScriptMessageReply* reply, JSCContext* context);

  void send(const std::string& text) const;

 private:
  Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace penrook::shell
