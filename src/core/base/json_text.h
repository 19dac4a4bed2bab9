// Every JSON text that the program writes: command results, event payloads and the
// files it keeps. nlohmann/json builds and writes them; this is the one place that
// chooses how. Keys keep the order they were set in, so a file written twice reads the
// same; non-ASCII stays as it is; and each maximal ill-formed UTF-8 sequence becomes
// one U+FFFD (as utf8_lossy does), so no text, however broken, makes writing throw.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace penrook::json {

using Value = nlohmann::ordered_json;

// `value` as JSON text: compact, or with `indent` spaces a level.
std::string text(const Value& value, int indent = -1);
// The same for a record whose keys are kept in name order.
std::string sorted_text(const nlohmann::json& value, int indent = -1);

// `text` as a JSON string: quotation mark, reverse solidus and control characters
// escaped (\b \f \n \r \t, else \u00xx), everything else written as is.
std::string quote(std::string_view text);

}  // namespace penrook::json
