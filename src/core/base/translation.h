// The program's texts in the user's language, by gettext: `_()` marks a text to
// translate, `C_()` one whose word needs its context to translate (a menu "View" is not
// a verb), `N_()` a text translated later where it is used, `ngettext` a text that says
// a count. The language follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as usual; with
// no catalogue for it the English source texts show unchanged.
#pragma once

#include <libintl.h>

#include <string>

namespace penrook {

inline constexpr char kTextDomain[] = "penrook";

// The text `msgid` in the user's language.
const char* translate(const char* msgid);
// The text `msgid` said in `context`, in the user's language.
const char* translate_in(const char* context, const char* msgid);

// Binds the text domain to the folder of compiled catalogues (<folder>/<lang>/
// LC_MESSAGES/penrook.mo) and takes the user's locale for messages.
void start_translations(const std::string& locale_folder);

// The language of the catalogue in use, as the catalogue names it ("zh_CN", "ja",
// "en@pseudo"); empty when the texts show in English.
std::string translation_language();

}  // namespace penrook

#define _(text) ::penrook::translate(text)
#define C_(context, text) ::penrook::translate_in(context, text)
#define N_(text) text
#define NC_(context, text) text
