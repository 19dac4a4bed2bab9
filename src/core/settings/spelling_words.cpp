/*
 * Reads and extends a plain text list of words, one a line, kept beside the settings file. Both
 * loading and adding go through parse_spelling_words, so a word counts as present by the same
 * trimming rules that loading uses. Adding checks the word first, then appends to the text as
 * read, which leaves the existing lines as they were.
 */
#include "core/settings/spelling_words.h"

#include <algorithm>

#include "core/base/translation.h"
#include "core/base/utf8.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/settings/settings.h"

namespace penrook {

namespace {

constexpr std::size_t kMaxWordBytes = 100;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

Result<std::filesystem::path> spelling_words_path() {
  auto settings = settings_file_path();
  if (!settings) return Error{settings.error()};
  return settings->parent_path() / "words.txt";
}

// Takes one line at a time off the front of `text`; a last line without a line feed counts too.
// Trimming also removes the CR of a CR LF end, so "a\r\n\n a \nb" gives "a" and "b".
std::vector<std::string> parse_spelling_words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (std::find(words.begin(), words.end(), line) == words.end()) words.emplace_back(line);
  }
  return words;
}

std::vector<std::string> load_spelling_words() {
  auto path = spelling_words_path();
  if (!path) return {};
  auto text = read_text_file(path->string());
  if (!text) return {};
  return parse_spelling_words(*text);
}

std::string spelling_word_problem(std::string_view word) {
  if (word.empty()) return _("The word is empty.");
  if (word.size() > kMaxWordBytes) return _("The word is longer than 100 bytes.");
  if (!is_valid_utf8(word)) return _("The word is not valid UTF-8.");
  // The bytes are read as unsigned so that those of a multibyte character, 0x80 and above, do not
  // turn negative and pass for control characters.
  for (unsigned char c : word) {
    if (c < 0x20 || c == 0x7f || c == ' ')
      return _("A word holds no spaces or control characters.");
  }
  return {};
}

Status add_spelling_word(std::string_view word) {
  if (std::string problem = spelling_word_problem(word); !problem.empty()) return Error{problem};
  auto path = spelling_words_path();
  if (!path) return Error{path.error()};
  std::string text;
  if (auto read = read_text_file(path->string())) text = *read;
  const auto words = parse_spelling_words(text);
  // A word already listed is a success, and the file is not written.
  if (std::find(words.begin(), words.end(), word) != words.end()) return {};
  // Without this, adding "bar" to a text ending in "foo" would make the single word "foobar".
  if (!text.empty() && text.back() != '\n') text += '\n';
  text.append(word).append("\n");
  if (Status made = create_folders(path->parent_path()); !made) return made;
  return write_whole_file(path->string(), text);
}

}  // namespace penrook
