/*
 * Keeps the editor's remembered choices in a small JSON file beside the settings file and converts
 * the record to text and back. Loading runs from the path through the file's text to
 * parse_ui_state, and a failure at any stage ends in a record with nothing set. Parsing walks the
 * top-level object with the strict reader, which lets it notice repeated known keys and trailing
 * text, and passes known values to nlohmann::json for typing. Saving goes the other way and
 * reports its errors.
 */
#include "core/settings/ui_state.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/json_text.h"
#include "core/base/strict_json.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/settings/settings.h"

namespace penrook {

Result<std::filesystem::path> ui_state_file_path() {
  auto settings = settings_file_path();
  if (!settings) return Error{settings.error()};
  return settings->parent_path() / "state.json";
}

UiState load_ui_state() {
  auto path = ui_state_file_path();
  if (!path) return {};
  auto text = read_text_file(path->string());
  if (!text) return {};
  return parse_ui_state(*text);
}

Status save_ui_state(const UiState& state) {
  auto path = ui_state_file_path();
  if (!path) return Error{path.error()};
  if (Status made = create_folders(path->parent_path()); !made) return made;
  return write_whole_file(path->string(), ui_state_to_json(state) + "\n");
}

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kMaxCount = 2147483647;

// Takes only what JSON parsing stored as an unsigned integer, so -1, 2.5 and "3" yield nothing.
// The limit is checked in 64 bits before the narrowing cast: 4294967297 is refused instead of
// wrapping to 1.
std::optional<std::uint32_t> count_of(const Json& value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > kMaxCount) return std::nullopt;
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

// All or nothing: a missing or empty path, or an optional field of the wrong form, drops the whole
// document. An absent optional field keeps its default, so {"path":"/a.md"} gives caret 0, while
// adding "caret":-1 gives no document.
std::optional<LastDocument> last_document_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto path = value.find("path");
  if (path == value.end() || !path->is_string() || path->get<std::string>().empty())
    return std::nullopt;
  LastDocument document{.path = path->get<std::string>()};
  if (auto markdown = value.find("markdown"); markdown != value.end()) {
    if (!markdown->is_boolean()) return std::nullopt;
    document.markdown = markdown->get<bool>();
  }
  for (auto [key, field] :
       {std::pair{"caret", &document.caret}, std::pair{"column", &document.column},
        std::pair{"scroll", &document.scroll}}) {
    auto it = value.find(key);
    if (it == value.end()) continue;
    auto count = count_of(*it);
    if (!count) return std::nullopt;
    *field = *count;
  }
  return document;
}

// Takes one known key's value into the record; a value of the wrong form leaves the
// choice unset.
void take(UiState& state, const std::string& key, const Json& value) {
  if (key == "dark_mode" || key == "spell_check" || key == "show_outline") {
    if (!value.is_boolean()) return;
    // All three arms are lvalues of one type, so `field` refers into the record itself and not to
    // a copy.
    auto& field = key == "dark_mode"     ? state.dark_mode
                  : key == "spell_check" ? state.spell_check
                                         : state.show_outline;
    field = value.get<bool>();
  } else if (key == "spell_language") {
    if (value.is_string() && !value.get<std::string>().empty())
      state.spell_language = value.get<std::string>();
  } else if (key == "outline_width") {
    state.outline_width = count_of(value);
  } else if (key == "last_document") {
    state.last_document = last_document_of(value);
  }
}

// A new key needs an entry here as well as a branch in take: a key not listed is skipped before
// take sees it.
constexpr std::string_view kKnownKeys[] = {"dark_mode",    "spell_check",   "spell_language",
                                           "show_outline", "outline_width", "last_document"};

}  // namespace

UiState parse_ui_state(std::string_view json_text) {
  json::Reader reader(json_text);
  reader.skip_ws();
  if (!reader.consume('{')) return {};
  reader.skip_ws();
  UiState state;
  // Text after an empty object needs no check, since both outcomes are the unset record.
  if (reader.consume('}')) return state;
  std::string key;
  std::vector<std::string> seen;
  for (;;) {
    if (!reader.read_string(&key)) return {};
    reader.skip_ws();
    if (!reader.consume(':')) return {};
    reader.skip_ws();
    // The value is the slice between this offset and the one after skip_value. In
    // {"outline_width":260} it runs from 17 to 20, giving "260".
    const std::size_t start = reader.offset();
    if (!reader.skip_value()) return {};
    const bool known =
        std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
    if (known) {
      // A repeated known key discards the values already taken too. Unknown keys are not
      // remembered, so they may repeat.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) return {};
      seen.push_back(key);
      // The value is already known to be well-formed JSON.
      take(state, key,
           nlohmann::json::parse(json_text.substr(start, reader.offset() - start), nullptr, false));
    }
    reader.skip_ws();
    if (reader.consume('}')) break;
    if (!reader.consume(',')) return {};
    reader.skip_ws();
  }
  reader.skip_ws();
  if (!reader.at_end()) return {};
  return state;
}

std::string ui_state_to_json(const UiState& state) {
  nlohmann::ordered_json out;
  out["dark_mode"] = state.dark_mode ? nlohmann::ordered_json(*state.dark_mode) : nullptr;
  if (state.spell_check) out["spell_check"] = *state.spell_check;
  if (state.spell_language) out["spell_language"] = *state.spell_language;
  if (state.show_outline) out["show_outline"] = *state.show_outline;
  if (state.outline_width) out["outline_width"] = *state.outline_width;
  if (const auto& doc = state.last_document) {
    out["last_document"] = {{"path", doc->path},
                            {"markdown", doc->markdown},
                            {"caret", doc->caret},
                            {"column", doc->column},
                            {"scroll", doc->scroll}};
  }
  // Paths are the user's bytes: an ill-formed sequence is written as U+FFFD rather
  // than failing the whole record.
  return json::text(out);
}

}  // namespace penrook
