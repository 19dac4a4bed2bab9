// The look of the editor that outlives a run (for now, whether it is dark): a small
// record of its own beside settings.json, so that the settings file keeps its exact
// text form and a damaged state file never costs the user a setting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace penrook {

struct UiState {
  // Unset until the user first chooses; the page then follows the desktop's preference.
  std::optional<bool> dark_mode;

  bool operator==(const UiState&) const = default;
};

// state.json in the folder of settings.json (see settings_file_path).
Result<std::filesystem::path> ui_state_file_path();

// Never fails: a missing, unreadable or damaged file, or a value of the wrong type,
// leaves the choice unset.
UiState load_ui_state();

// Creates the settings folder as needed and replaces the file whole, so that a failed
// write leaves the previous choice readable.
Status save_ui_state(const UiState& state);

// Tolerant reading of the file's text: an object whose "dark_mode" is true or false;
// other keys are skipped. Anything else yields the unset record.
UiState parse_ui_state(std::string_view json_text);

// The record as compact JSON text, an unset choice as null: {"dark_mode":true}.
std::string ui_state_to_json(const UiState& state);

}  // namespace penrook
