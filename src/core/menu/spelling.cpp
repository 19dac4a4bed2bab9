/*
 * Finds the installed spelling dictionaries, orders them for the menu and settles which one is
 * used. Files on disk become language codes, the codes are sorted around the desktop's locale, and
 * the stored choice is then checked against that list. The order matters beyond display, because
 * the first code is the fallback when the stored choice is absent or not installed. apply_spelling
 * passes the outcome to the shell.
 */
#include "core/menu/spelling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/translation.h"
#include "core/platform/shell.h"
#include "core/settings/ui_state.h"

namespace penrook {

namespace fs = std::filesystem;

std::vector<fs::path> dictionary_folders() {
  std::vector<fs::path> folders;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is treated as unset, so HOME is tried next; with neither absolute,
  // only the system folders remain.
  if (config && config[0] == '/')
    folders.push_back(fs::path(config) / "enchant" / "hunspell");
  else if (home && home[0] == '/')
    folders.push_back(fs::path(home) / ".config" / "enchant" / "hunspell");
  folders.emplace_back("/usr/share/hunspell");
  folders.emplace_back("/usr/share/myspell");
  folders.emplace_back("/usr/share/myspell/dicts");
  return folders;
}

namespace {

// Dictionary codes are letters, digits, "_" and "-"; anything else in a .dic name
// (a hyphenation table, a thesaurus) is not a spelling dictionary.
bool is_language_code(std::string_view name) {
  // The cast matters because the character tests are undefined for negative values, which bytes
  // outside ASCII can have as plain char.
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front()))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::string_view primary_language(std::string_view code) {
  return code.substr(0, code.find_first_of("_-"));
}

}  // namespace

std::vector<std::string> find_dictionaries(const std::vector<fs::path>& folders) {
  // The set gives both the code order and a single entry for a dictionary that lies in several
  // folders.
  std::set<std::string> codes;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // A missing or unreadable folder sets ec and ends this loop without an exception; codes
    // already found are kept and the next folder is still read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& file = it->path();
      if (file.extension() != ".dic") continue;
      const std::string code = file.stem().string();
      if (!is_language_code(code)) continue;
      fs::path aff = file;
      aff.replace_extension(".aff");
      // A separate error code, so that a failed check on one file does not end the walk through
      // the folder.
      std::error_code aff_ec;
      if (fs::is_regular_file(file, aff_ec) && fs::is_regular_file(aff, aff_ec)) codes.insert(code);
    }
  }
  return {codes.begin(), codes.end()};
}

std::string desktop_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, but the first one with a value decides: LC_ALL=C gives ""
    // even when LANG names a language.
    if (!value || !*value) continue;
    std::string code(value);
    // Cuts the encoding and the variant: "de_DE.UTF-8" and "de_DE@euro" both give "de_DE", and
    // "C.UTF-8" becomes "C" for the test below.
    code = code.substr(0, code.find_first_of(".@"));
    if (code == "C" || code == "POSIX") return "";
    return code;
  }
  return "";
}

std::vector<std::string> order_languages(std::vector<std::string> installed,
                                         std::string_view desktop) {
  // With the desktop at en_GB, the codes de_DE, en_US and en_GB rank 2, 1 and 0, so the menu lists
  // en_GB, en_US, de_DE. With no desktop language all rank 2 and plain code order remains.
  const auto rank = [desktop](const std::string& code) {
    if (!desktop.empty() && code == desktop) return 0;
    if (!desktop.empty() && primary_language(code) == primary_language(desktop)) return 1;
    return 2;
  };
  std::stable_sort(installed.begin(), installed.end(),
                   [&](const std::string& a, const std::string& b) {
                     return std::pair(rank(a), a) < std::pair(rank(b), b);
                   });
  return installed;
}

std::string chosen_language(const std::optional<std::string>& stored,
                            const std::vector<std::string>& ordered) {
  // The stored choice itself is left as it was, so it applies again once its dictionary is back.
  if (stored && std::find(ordered.begin(), ordered.end(), *stored) != ordered.end()) return *stored;
  return ordered.empty() ? std::string() : ordered.front();
}

std::string language_label(std::string_view code) {
  // N_ only marks the names for translation; the lookup happens at the return below, in the
  // language then in use.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kNames{{
      {"de_AT", N_("German (Austria)")},       {"de_CH", N_("German (Switzerland)")},
      {"de_DE", N_("German (Germany)")},       {"en_AU", N_("English (Australia)")},
      {"en_CA", N_("English (Canada)")},       {"en_GB", N_("English (United Kingdom)")},
      {"en_NZ", N_("English (New Zealand)")},  {"en_US", N_("English (United States)")},
      {"en_ZA", N_("English (South Africa)")}, {"es_ES", N_("Spanish (Spain)")},
      {"es_MX", N_("Spanish (Mexico)")},       {"fr_CA", N_("French (Canada)")},
      {"fr_FR", N_("French (France)")},        {"it_IT", N_("Italian (Italy)")},
      {"nl_NL", N_("Dutch (Netherlands)")},    {"pl_PL", N_("Polish (Poland)")},
      {"pt_BR", N_("Portuguese (Brazil)")},    {"pt_PT", N_("Portuguese (Portugal)")},
      {"ru_RU", N_("Russian (Russia)")},       {"sv_SE", N_("Swedish (Sweden)")},
  }};
  for (const auto& [known, name] : kNames)
    if (known == code) return _(name.data());
  return std::string(code);
}

void apply_spelling(Shell& shell, const UiState& state) {
  // With no dictionary installed the language is "" even while checking is on.
  shell.set_spell_checking(state.spell_check.value_or(true),
                           chosen_language(state.spell_language, shell.spelling_languages()));
}

}  // namespace penrook
