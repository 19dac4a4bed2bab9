/*
 * Keeps the dark-mode choice on disk as a one-key JSON object. Loading runs from path to text to
 * parser, and a failure at any step collapses into the default record, whereas saving hands its
 * errors back to the caller.
 */
#include "core/ui_state.h"

#include "core/documents.h"
#include "core/file_io.h"
#include "core/settings.h"
#include "core/strict_json.h"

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

UiState parse_ui_state(std::string_view json_text) {
  json::Reader reader(json_text);
  reader.skip_ws();
  if (!reader.consume('{')) return {};
  reader.skip_ws();
  UiState state;
  if (reader.consume('}')) return state;
  std::string key;
  for (;;) {
    if (!reader.read_string(&key)) return {};
    reader.skip_ws();
    if (!reader.consume(':')) return {};
    reader.skip_ws();
    if (key == "dark_mode") {
      bool dark = false;
      // A repeated key voids the record: {"dark_mode":true,"dark_mode":false} ends unset, not with
      // either value. The null written for an unset choice is no bool, so it ends unset too.
      if (state.dark_mode || !reader.read_bool(dark)) return {};
      state.dark_mode = dark;
    } else if (!reader.skip_value()) {
      return {};
    }
    reader.skip_ws();
    if (reader.consume('}')) break;
    if (!reader.consume(',')) return {};
    reader.skip_ws();
  }
  // save_ui_state ends the text with a newline, which must be skipped before the end check or a
  // saved choice would be lost.
  reader.skip_ws();
  if (!reader.at_end()) return {};
  return state;
}

std::string ui_state_to_json(const UiState& state) {
  std::string out = "{\"dark_mode\":";
  out += state.dark_mode ? (*state.dark_mode ? "true" : "false") : "null";
  return out + "}";
}

}  // namespace penrook
