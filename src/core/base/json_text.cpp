/*
 * Writes JSON values through nlohmann's dump, with the same settings for insertion-ordered and
 * name-sorted objects.
 */
#include "core/base/json_text.h"

namespace penrook::json {

std::string text(const Value& value, int indent) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false, Value::error_handler_t::replace);
}

std::string sorted_text(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

// Goes through text(), so broken UTF-8 in `s` is replaced here too.
std::string quote(std::string_view s) {
  return text(Value(std::string(s)));
}

}  // namespace penrook::json
