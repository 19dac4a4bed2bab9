// The messages that the injected script posts, each answered by a handler of its own.
// A message is an object whose `name` says what it asks; its other properties are the
// arguments (docs/ARCHITECTURE.md lists them all).
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "core/bridge/commands.h"
#include "shell/bridge/bridge_reply.h"

namespace penrook::shell {

// What the message handler of one web view works for.
struct BridgeTarget {
  WebKitWebView* view;
  CommandContext& commands;
};

// Answers one message of an app page. Returns the reply text for answers given at once,
// nothing when `reply` gets the answer later (commands, dialogs, printing).
std::optional<std::string> answer_message(const BridgeTarget& target, JSCValue* message,
                                          const std::shared_ptr<ReplyHandle>& reply);

}  // namespace penrook::shell
