/*
 * Turns the JSON argument text of a command into values in the order of its specs, or into an
 * error text that names the command and, where one is at fault, the key. One reader makes a single
 * pass over the object: each key is matched to a spec, and the reader is handed on, standing at
 * the value's first character, to the code for that spec's type. Values and seen flags share the
 * spec's index, so after the pass the flags tell which required keys did not come. Keys that match
 * no spec are checked as JSON and dropped.
 */
#include "core/bridge/arguments.h"

#include "core/base/strict_json.h"
#include "core/bridge/base64.h"

namespace penrook {

namespace {

std::string prefix(std::string_view command) {
  std::string text = "invalid args for command '";
  text += command;
  text += "': ";
  return text;
}

Error key_error(std::string_view command, std::string_view key, std::string_view what) {
  std::string text = prefix(command);
  text += "key '";
  text += key;
  text += "': ";
  text += what;
  return Error{std::move(text)};
}

// The offset is where the reader stopped, counted in bytes from the start of the arguments; this
// can be just past the character that was refused.
Error malformed(std::string_view command, const json::Reader& reader) {
  return Error{prefix(command) + "malformed JSON at offset " + std::to_string(reader.offset())};
}

// A whole number in its plain form: "0", or digits without a leading zero.
bool read_count(json::Reader& reader, std::uint32_t& out) {
  constexpr std::uint64_t kMax = 2147483647;
  const auto digit = [&] { return reader.peek() >= '0' && reader.peek() <= '9'; };
  if (!digit()) return false;
  if (reader.consume('0')) {
    out = 0;
    // "01" is refused here, while for "0.5" the ".5" stays unread and the caller, finding neither
    // a comma nor a brace, reports malformed JSON.
    return !digit();
  }
  std::uint64_t value = 0;
  while (digit()) {
    value = value * 10 + static_cast<std::uint64_t>(reader.peek() - '0');
    // Testing after each digit keeps the 64-bit value from wrapping, however long the number:
    // 2147483648 is refused at its tenth digit.
    if (value > kMax) return false;
    reader.consume(reader.peek());
  }
  const char next = reader.peek();
  // Without this, "1e3" would be taken as 1 and the rest reported as malformed JSON instead of as
  // a value of the wrong form.
  if (next == '.' || next == 'e' || next == 'E') return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

// Reads one declared value into `out`; false with `why` when it has the wrong form.
bool read_value(json::Reader& reader, ArgType type, ArgValue& out, std::string& why) {
  // A case that fails with break gets the shared message after the switch; settings return their
  // own, which adds the detail from their reader.
  switch (type) {
    case ArgType::kText: {
      std::string text;
      if (!reader.read_string(&text)) break;
      out = std::move(text);
      return true;
    }
    case ArgType::kTextList: {
      std::vector<std::string> list;
      if (!reader.read_string_list(list)) break;
      out = std::move(list);
      return true;
    }
    case ArgType::kByteList: {
      std::vector<std::uint8_t> bytes;
      if (!reader.read_byte_list(bytes)) break;
      out = std::move(bytes);
      return true;
    }
    case ArgType::kSettings: {
      Settings settings;
      std::string detail;
      if (!read_settings_value(reader, settings, detail)) {
        why = "expected " + std::string(describe(type)) + ": " + detail;
        return false;
      }
      out = std::move(settings);
      return true;
    }
    case ArgType::kFlag:
    case ArgType::kOptionalFlag: {
      bool flag = false;
      if (!reader.read_bool(flag)) break;
      out = flag;
      return true;
    }
    case ArgType::kOptionalText: {
      if (reader.peek() == 'n') {
        for (char c : std::string_view("null"))
          if (!reader.consume(c)) return false;
        out = std::optional<std::string>();
        return true;
      }
      std::string text;
      if (!reader.read_string(&text)) break;
      // Wrapped so that a given text has the same type as null and as the default for a key left
      // out.
      out = std::optional<std::string>(std::move(text));
      return true;
    }
    case ArgType::kCount: {
      std::uint32_t count = 0;
      if (!read_count(reader, count)) break;
      out = count;
      return true;
    }
  }
  why = "expected " + std::string(describe(type));
  return false;
}

constexpr std::string_view kBase64Suffix = "_base64";

// The byte-list spec that `key` names in its base64 form ("data_base64" for "data").
std::size_t base64_spec(std::span<const ArgSpec> specs, std::string_view key) {
  // A key that is only the suffix names nothing. The number of specs stands for "not found", as in
  // the search by plain key.
  if (key.size() <= kBase64Suffix.size() || !key.ends_with(kBase64Suffix)) return specs.size();
  const std::string_view base = key.substr(0, key.size() - kBase64Suffix.size());
  std::size_t index = 0;
  while (index < specs.size() &&
         !(specs[index].type == ArgType::kByteList && specs[index].key == base))
    ++index;
  return index;
}

bool read_base64_bytes(json::Reader& reader, ArgValue& out) {
  std::string text;
  if (!reader.read_string(&text)) return false;
  std::vector<std::uint8_t> bytes;
  if (!decode_base64(text, bytes)) return false;
  out = std::move(bytes);
  return true;
}

}  // namespace

std::string_view describe(ArgType type) {
  switch (type) {
    case ArgType::kText:
      return "a text (a JSON string)";
    case ArgType::kTextList:
      return "a list of texts (a JSON array of strings)";
    case ArgType::kByteList:
      return "a list of byte values (integers 0 to 255)";
    case ArgType::kSettings:
      return "a settings record";
    case ArgType::kFlag:
    case ArgType::kOptionalFlag:
      return "true or false";
    case ArgType::kOptionalText:
      return "a text or null";
    case ArgType::kCount:
      return "a whole number from 0 to 2147483647";
  }
  return "a value";
}

Result<DecodedArgs> decode_arguments(std::string_view command, std::span<const ArgSpec> specs,
                                     std::string_view args_json) {
  std::vector<ArgValue> values(specs.size());
  std::vector<bool> seen(specs.size(), false);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // Optional keys get their defaults before parsing, so one that is left out needs no further
    // handling.
    if (specs[i].type == ArgType::kOptionalFlag) values[i] = false;
    if (specs[i].type == ArgType::kOptionalText) values[i] = std::optional<std::string>();
  }

  json::Reader reader(args_json);
  reader.skip_ws();
  bool empty = reader.at_end();
  // Null and blank text both count as no arguments, which passes only if no spec is required.
  if (!empty && reader.peek() == 'n') {
    // The literal null, alone.
    for (char c : std::string_view("null"))
      if (!reader.consume(c)) return malformed(command, reader);
    empty = true;
  } else if (!empty) {
    if (!reader.consume('{')) return Error{prefix(command) + "the arguments must be a JSON object"};
    reader.skip_ws();
    if (!reader.consume('}')) {
      std::string key;
      for (;;) {
        if (!reader.read_string(&key)) return malformed(command, reader);
        reader.skip_ws();
        if (!reader.consume(':')) return malformed(command, reader);
        reader.skip_ws();
        std::size_t index = 0;
        while (index < specs.size() && specs[index].key != key) ++index;
        // A spec whose own key equals the full name wins over the base64 reading of it.
        if (const std::size_t alt = base64_spec(specs, key);
            index == specs.size() && alt < specs.size()) {
          // Both forms of a byte list share one flag, so "data" followed by "data_base64" is
          // refused as a duplicate.
          if (seen[alt]) return key_error(command, key, "given twice");
          seen[alt] = true;
          if (!read_base64_bytes(reader, values[alt]))
            return key_error(command, key, "expected base64 text of bytes");
        } else if (index < specs.size()) {
          if (seen[index]) return key_error(command, key, "given twice");
          seen[index] = true;
          std::string why;
          if (!read_value(reader, specs[index].type, values[index], why))
            return key_error(command, key, why);
        } else if (!reader.skip_value()) {
          return malformed(command, reader);
        }
        reader.skip_ws();
        if (reader.consume('}')) break;
        if (!reader.consume(',')) return malformed(command, reader);
        // Another key must follow a comma, so the trailing one in {"a":1,} fails at the string
        // read above.
        reader.skip_ws();
      }
    }
  }
  reader.skip_ws();
  if (!reader.at_end()) return malformed(command, reader);

  // Reached only once the whole text has parsed, so a syntax error is reported before a missing
  // key; of several missing keys, the first in spec order is named.
  for (std::size_t i = 0; i < specs.size(); ++i)
    if (!seen[i] && specs[i].type != ArgType::kOptionalFlag &&
        specs[i].type != ArgType::kOptionalText)
      return key_error(command, specs[i].key, "missing");
  return DecodedArgs(std::move(values));
}

}  // namespace penrook
