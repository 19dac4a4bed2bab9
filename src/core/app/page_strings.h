// The pages' texts in the user's language: one catalogue serves both halves, and the
// native side hands every page the translations of the texts the pages show (the list
// made from the catalogue's template at build time) before the page's scripts run.
#pragma once

#include <nlohmann/json.hpp>

namespace penrook {

struct PageMessage {
  const char* context;  // null for none
  const char* msgid;
  const char* plural;  // null for a text without a count
};

// The table made at build time, ended by an entry whose msgid is null.
extern const PageMessage kPageMessages[];

// {"lang", "plural", "strings": {text: translation, "context\u0004text": ...},
//  "plurals": {"one\u0000many": [[n, form], ...]}}; only the texts whose translation differs are
// listed. Null when the texts show in English.
nlohmann::json page_strings();

}  // namespace penrook
