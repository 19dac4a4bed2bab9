#include "core/base/translation.h"

#include <clocale>
#include <cstring>

namespace penrook {

const char* translate(const char* msgid) {
  return dgettext(kTextDomain, msgid);
}

// gettext keeps a context as "context\004text", the form xgettext writes for C_().
const char* translate_in(const char* context, const char* msgid) {
  std::string key = std::string(context) + '\004' + msgid;
  const char* found = dgettext(kTextDomain, key.c_str());
  return found == key.c_str() ? msgid : found;
}

void start_translations(const std::string& locale_folder) {
  std::setlocale(LC_ALL, "");
  // Numbers the program writes for other programs (JSON, SARIF, PDF) keep one form.
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain(kTextDomain, locale_folder.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
}

std::string translation_language() {
  // The catalogue's header is the translation of the empty text.
  const char* header = dgettext(kTextDomain, "");
  if (header == nullptr || *header == '\0') return {};
  const char* at = std::strstr(header, "Language: ");
  if (at == nullptr) return {};
  at += std::strlen("Language: ");
  return std::string(at, std::strcspn(at, "\n"));
}

}  // namespace penrook
