// Which languages spelling can be checked in, and which one is chosen: the
// dictionaries installed for the spell checker (Hunspell's, as Enchant finds them),
// put in the order the Spelling menu lists them, the desktop's language first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penrook {

class Shell;
struct UiState;

// The folders Enchant's Hunspell back end reads: the user's own
// ($XDG_CONFIG_HOME/enchant/hunspell, else ~/.config/enchant/hunspell), then the system's.
std::vector<std::filesystem::path> dictionary_folders();

// The language codes (such as "en_US") of the dictionaries in `folders`: each name
// that has both a .dic and a .aff file in the same folder, once, in code order.
std::vector<std::string> find_dictionaries(const std::vector<std::filesystem::path>& folders);

// The desktop's language as a dictionary code, from LC_ALL, LC_MESSAGES or LANG (the
// first that is set): "en_GB.UTF-8" gives "en_GB"; "C", "POSIX" or nothing give "".
std::string desktop_language();

// `installed` in menu order: the desktop's own language first, then the other
// variants of its language, then the rest by code.
std::vector<std::string> order_languages(std::vector<std::string> installed,
                                         std::string_view desktop);

// The language spelling is checked in: the stored choice while its dictionary is
// installed, else the first of `ordered` (the desktop's), else "" (none installed).
std::string chosen_language(const std::optional<std::string>& stored,
                            const std::vector<std::string>& ordered);

// The name the menu shows for a code: "English (United Kingdom)" for "en_GB"; a code
// the table does not know is shown as it is.
std::string language_label(std::string_view code);

// Turns the engine's checking on or off, in the chosen language, as the state file
// says (checking is on until the user turns it off).
void apply_spelling(Shell& shell, const UiState& state);

}  // namespace penrook
