// The user's own dictionary: the words that "Add to Dictionary" keeps, one a line in
// words.txt beside the settings, shared by every spelling language. Other programs may
// edit the file; blank lines, CR LF line ends and repeated words are taken in their
// stride.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

Result<std::filesystem::path> spelling_words_path();

// The words of the list text, in order, each once; blank lines and surrounding white
// space left out.
std::vector<std::string> parse_spelling_words(std::string_view text);

// The words in the user's list; none when there is no list (or it cannot be read).
std::vector<std::string> load_spelling_words();

// Why `word` cannot be kept ("" when it can): it must be valid UTF-8, hold no white
// space or control character and be at most 100 bytes long.
std::string spelling_word_problem(std::string_view word);

// Adds `word` to the list, unless it is there already; the folder is made as needed.
Status add_spelling_word(std::string_view word);

}  // namespace penrook
