/*
 * Turns accelerator text such as "CmdOrCtrl+Shift+S" into the form GTK parses. The text is eaten
 * from the left: each part that ends at a "+" has to be a known modifier, and what remains at the
 * end has to be a known key. One part that is not recognised rejects the whole text, so a shortcut
 * is never installed with a modifier missing.
 */
#include "core/menu/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/base/ascii.h"

namespace penrook {
namespace {

std::optional<std::string> modifier(std::string_view name) {
  struct Modifier {
    std::string_view gtk;
    std::array<std::string_view, 2> names;  // lower case; an empty name matches nothing
  };
  static constexpr Modifier kModifiers[] = {
      {"<Primary>", {"cmdorctrl", "commandorcontrol"}},
      {"<Control>", {"ctrl", "control"}},
      {"<Shift>", {"shift"}},
      {"<Alt>", {"alt", "option"}},
      {"<Super>", {"super"}},
  };
  const std::string key = ascii_lower(name);
  // Shift and Super leave their second name empty, so without this test an empty name would match
  // <Shift>.
  if (key.empty()) return std::nullopt;
  for (const Modifier& m : kModifiers)
    if (std::find(m.names.begin(), m.names.end(), key) != m.names.end()) return std::string(m.gtk);
  return std::nullopt;
}

std::optional<std::string> key_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPunctuation{{
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"-", "minus"},
      {"=", "equal"},
      {"`", "grave"},
      {"\\", "backslash"},
      {"Plus", "plus"},
  }};
  // These are compared exactly, so "Plus" counts but "plus" does not.
  for (const auto& [text, gtk] : kPunctuation)
    if (name == text) return std::string(gtk);
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return ascii_lower(name);
  // Function keys F1 to F24.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    // A lone "F" has already returned as the letter key, so one or two characters follow here:
    // "F05" gives F5, and "F25" is out of range and gives nothing.
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> to_gtk_accelerator(std::string_view text) {
  std::string result;
  while (true) {
    const auto plus = text.find('+', text.empty() ? 0 : 1);  // a lone "+" may be the key itself
    if (plus == std::string_view::npos) break;
    auto mod = modifier(text.substr(0, plus));
    if (!mod) return std::nullopt;
    result += *mod;
    text.remove_prefix(plus + 1);
  }
  // Text that ends in "+", such as "Ctrl+", leaves an empty key here and is rejected.
  auto key = key_name(text);
  if (!key) return std::nullopt;
  return result + *key;
}

}  // namespace penrook
