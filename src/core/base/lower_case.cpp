#include "core/base/lower_case.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include "core/base/utf8.h"

namespace penrook {

std::string unicode_lower(std::string_view text) {
  // Capital sigma is written as σ before ICU sees it, so the result never depends on
  // where a sigma stands in a word: σ is a cased letter like Σ, so no other
  // character's mapping changes.
  std::string letters = utf8_lossy(text);
  for (std::size_t at = 0; (at = letters.find("\u03A3", at)) != std::string::npos; at += 2) {
    letters.replace(at, 2, "\u03C3");
  }
  std::string lower;
  lower.reserve(letters.size());
  icu::StringByteSink<std::string> sink(&lower);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(letters.data(), int32_t(letters.size())), sink,
                            nullptr, status);
  return U_SUCCESS(status) ? lower : letters;
}

}  // namespace penrook
