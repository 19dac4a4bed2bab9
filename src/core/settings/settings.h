// The user's settings: one small JSON record, loaded afresh by every reader and
// saved whole by every change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

namespace json {
class Reader;
}

struct Settings {
  std::vector<std::string> sources;
  std::vector<std::string> recent;
  bool show_frontmatter = true;

  bool operator==(const Settings&) const = default;
};

// $XDG_CONFIG_HOME (when set and absolute) or $HOME/.config, then the application
// identifier, then settings.json. The home folder is home_folder()'s. Fails when no home folder can
// be found.
Result<std::filesystem::path> settings_file_path();

// Never fails: a missing, unreadable or damaged file yields the default record.
Settings load_settings();

// Creates the settings folder as needed and writes the record in its text form.
Status save_settings(const Settings& settings);

// The exact text form of the file: two-space pretty JSON, no final line feed.
std::string settings_to_text(const Settings& settings);

// Strict reading of a settings value (object, or array of at most three values):
// a wrong type, null, one of the three keys given twice, trailing text or invalid
// UTF-8 fails. Other keys are skipped whatever their (well-formed) value.
Result<Settings> parse_settings(std::string_view json_text);

// The record as compact JSON text, keys in field order (the result of get_settings).
std::string settings_to_json(const Settings& settings);

// Reads one settings value at the reader's position by the rules of parse_settings,
// leaving the position after it; the value must start there (no white space before
// it). On failure `why` says what was wrong, in words that can follow "key 'settings': ".
bool read_settings_value(json::Reader& reader, Settings& out, std::string& why);

}  // namespace penrook
