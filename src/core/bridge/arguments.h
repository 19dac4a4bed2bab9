// Decoding of a command's argument object: every declared key is decoded
// from the JSON text before the command runs; a key that is missing, given twice or
// of the wrong type fails the call with an error text that names the command and the
// key. Keys that the command does not declare are checked as JSON and ignored.
//
// The decoder reads the text in one pass, in place: a byte list goes straight into
// bytes, with no tree of JSON values, so a PDF of tens of megabytes costs little
// more than its own bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/settings/settings.h"

namespace penrook {

enum class ArgType {
  kText,          // JSON string
  kTextList,      // JSON array of strings
  kByteList,      // JSON array of integers 0 to 255; or, under "<key>_base64", base64 text
  kSettings,      // settings object (or array of at most three values), strict as the load
  kFlag,          // JSON true or false
  kOptionalFlag,  // JSON true or false; an absent key reads as false
  kOptionalText,  // JSON string or null; an absent key reads as nothing
  kCount,         // JSON integer from 0 to 2147483647, written without sign, fraction or exponent
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

using ArgValue = std::variant<std::string, std::vector<std::string>, std::vector<std::uint8_t>,
                              Settings, bool, std::optional<std::string>, std::uint32_t>;

// The decoded values, in the order of the specs.
class DecodedArgs {
 public:
  explicit DecodedArgs(std::vector<ArgValue> values) : values_(std::move(values)) {}
  std::size_t size() const { return values_.size(); }
  std::string& text(std::size_t i) { return std::get<std::string>(values_.at(i)); }
  std::vector<std::string>& text_list(std::size_t i) {
    return std::get<std::vector<std::string>>(values_.at(i));
  }
  std::vector<std::uint8_t>& bytes(std::size_t i) {
    return std::get<std::vector<std::uint8_t>>(values_.at(i));
  }
  Settings& settings(std::size_t i) { return std::get<Settings>(values_.at(i)); }
  bool flag(std::size_t i) const { return std::get<bool>(values_.at(i)); }
  std::optional<std::string>& optional_text(std::size_t i) {
    return std::get<std::optional<std::string>>(values_.at(i));
  }
  std::uint32_t count(std::size_t i) const { return std::get<std::uint32_t>(values_.at(i)); }

 private:
  std::vector<ArgValue> values_;
};

// What a value of the type must be, as the error texts say it:
// "a text (a JSON string)", "a list of texts (a JSON array of strings)",
// "a list of byte values (integers 0 to 255)", "a settings record", "true or false",
// "a text or null", "a whole number from 0 to 2147483647".
std::string_view describe(ArgType type);

// Decodes `args_json` for `command`. A byte list may come in either of two forms: as
// the array under its own key, or, far more compactly, as base64 text under the key
// followed by "_base64" (no page sends byte lists today; the form is there for
// callers with large ones); giving both counts as giving the key twice. An empty
// text (or only white space) and the literal null stand for an empty argument
// object; anything else must be one JSON object, with only white space after it.
// Error texts all begin with "invalid args for command '<command>': ", followed by
// for example
//   "key 'data': expected a list of byte values (integers 0 to 255)",
//   "key 'data_base64': expected base64 text of bytes",
//   "key 'path': missing", "key 'path': given twice",
//   "the arguments must be a JSON object", "malformed JSON at offset 12".
// Never touches the file system.
Result<DecodedArgs> decode_arguments(std::string_view command, std::span<const ArgSpec> specs,
                                     std::string_view args_json);

}  // namespace penrook
