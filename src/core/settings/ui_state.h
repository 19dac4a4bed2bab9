// What the editor keeps across runs besides the settings: whether it is dark, the
// spelling choices, the outline panel, and the document open at the last quit with the
// caret's and the view's place. A small record of its own beside settings.json, so
// that the settings file keeps its exact text form and a damaged state file never
// costs the user a setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace penrook {

// Where the user was in the document. The caret is in the terms of the tab it was in:
// a position in the rich text, or a line (with `column`) in the Markdown tab.
struct LastDocument {
  std::string path;
  bool markdown = false;
  std::uint32_t caret = 0;
  std::uint32_t column = 0;
  std::uint32_t scroll = 0;  // pixels the tab's text was scrolled down

  bool operator==(const LastDocument&) const = default;
};

struct UiState {
  // Each choice is unset until the user first makes it; then its default holds.
  // Dark mode unset: the page follows the desktop's preference.
  std::optional<bool> dark_mode;
  std::optional<bool> spell_check;            // default: on
  std::optional<std::string> spell_language;  // default: see spelling.h
  std::optional<bool> show_outline;           // default: hidden
  std::optional<std::uint32_t> outline_width;
  // Unset: no document was open at the last quit (or it was never saved to a file).
  std::optional<LastDocument> last_document;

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

// Tolerant reading of the file's text: an object with the keys of ui_state_to_json;
// unknown keys are skipped. A text that is no such object, or a key given twice,
// yields the unset record; a known key whose value has the wrong form (or null) leaves
// that choice alone unset.
UiState parse_ui_state(std::string_view json_text);

// The record as compact JSON text: "dark_mode" always (null while unset), the other
// keys only when set: {"dark_mode":true,"spell_check":false,"spell_language":"en_GB",
// "show_outline":true,"outline_width":260,"last_document":{"path":"/a.md",
// "markdown":false,"caret":12,"column":0,"scroll":340}}.
std::string ui_state_to_json(const UiState& state);

}  // namespace penrook
