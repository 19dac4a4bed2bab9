#include "shell/bridge/bridge_reply.h"

#include "core/base/json_text.h"

namespace penrook::shell {

// A command's answer can be a whole document: it is wrapped as text rather than
// parsed again only to be written out once more.
std::string ok_reply(std::string_view result_json) {
  std::string reply = "{\"ok\":";
  reply.append(result_json);
  reply += '}';
  return reply;
}

std::string error_reply(std::string_view text) {
  return json::sorted_text({{"err", text}});
}

ReplyHandle::ReplyHandle(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}

void ReplyHandle::send(const std::string& text) const {
  auto value = adopt(jsc_value_new_string(context_.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply_.get(), value.get());
}

}  // namespace penrook::shell
