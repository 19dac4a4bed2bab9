#include "core/app/page_strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/translation.h"

namespace penrook {
namespace {

// The catalogue's rule for choosing a plural form, from its header.
std::string plural_rule() {
  const char* header = dgettext(kTextDomain, "");
  const char* at = header ? std::strstr(header, "plural=") : nullptr;
  if (at == nullptr) return "n != 1";
  at += std::strlen("plural=");
  return std::string(at, std::strcspn(at, ";\n"));
}

// "zh_CN" and "en@pseudo" as the page's language tags "zh-CN" and "en".
std::string language_tag(std::string language) {
  if (const size_t at = language.find('@'); at != std::string::npos) language.resize(at);
  for (char& c : language)
    if (c == '_') c = '-';
  return language;
}

// The forms of a text about a count, as [n, text] for the first count of 0 to 199 that
// shows each: the page places each in the slot its own reading of the rule gives n.
nlohmann::json plural_samples(const char* one, const char* many) {
  nlohmann::json samples = nlohmann::json::array();
  std::vector<std::string> seen;
  for (unsigned long n = 0; n < 200; ++n) {
    std::string form = dngettext(kTextDomain, one, many, n);
    if (std::find(seen.begin(), seen.end(), form) != seen.end()) continue;
    samples.push_back({n, form});
    seen.push_back(std::move(form));
  }
  return samples;
}

}  // namespace

nlohmann::json page_strings() {
  const std::string language = translation_language();
  if (language.empty()) return nullptr;
  nlohmann::json strings = nlohmann::json::object();
  nlohmann::json plurals = nlohmann::json::object();
  for (const PageMessage* m = kPageMessages; m->msgid != nullptr; ++m) {
    if (m->plural != nullptr) {
      plurals[std::string(m->msgid) + '\0' + m->plural] = plural_samples(m->msgid, m->plural);
      continue;
    }
    const char* shown = m->context ? translate_in(m->context, m->msgid) : translate(m->msgid);
    if (std::strcmp(shown, m->msgid) == 0) continue;
    strings[m->context ? std::string(m->context) + '\004' + m->msgid : std::string(m->msgid)] =
        shown;
  }
  return {{"lang", language_tag(language)},
          {"plural", plural_rule()},
          {"strings", std::move(strings)},
          {"plurals", std::move(plurals)}};
}

}  // namespace penrook
