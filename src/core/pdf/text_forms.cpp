#include "core/pdf/text_forms.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <string>
#include <vector>

namespace penrook {
namespace {

// The blocks whose characters only name glyph forms: the CJK and Kangxi radicals, the
// alphabetic presentation forms (Latin, Armenian and Hebrew) and the Arabic ones.
struct Block {
  char16_t first, last;
};
constexpr std::array<Block, 4> kBlocks{{
    {0x2E80, 0x2FDF},  // CJK radicals supplement and Kangxi radicals
    {0xFB00, 0xFB4F},  // alphabetic presentation forms
    {0xFB50, 0xFDFF},  // Arabic presentation forms A
    {0xFE70, 0xFEFF},  // Arabic presentation forms B
}};

// Each block's texts by offset: the character's compatibility composition (NFKC),
// or empty where that is the character itself or begins with a space (a spacing
// mark, which is no text of its own).
class FormTable {
 public:
  FormTable() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    for (std::size_t b = 0; b < kBlocks.size(); ++b) {
      const Block block = kBlocks[b];
      texts_[b].resize(block.last - block.first + 1);
      if (U_FAILURE(status)) continue;  // without ICU's data no character is a form
      for (char32_t c = block.first; c <= block.last; ++c) {
        UErrorCode each = U_ZERO_ERROR;
        const icu::UnicodeString plain = nfkc->normalize(icu::UnicodeString(UChar32(c)), each);
        if (U_FAILURE(each) || plain.length() == 0 || plain.charAt(0) == u' ') continue;
        if (plain == icu::UnicodeString(UChar32(c))) continue;
        texts_[b][c - block.first].assign(plain.getBuffer(), plain.length());
      }
    }
  }

  std::u16string_view find(char16_t c) const {
    for (std::size_t b = 0; b < kBlocks.size(); ++b) {
      if (c >= kBlocks[b].first && c <= kBlocks[b].last) return texts_[b][c - kBlocks[b].first];
    }
    return {};
  }

 private:
  std::array<std::vector<std::u16string>, kBlocks.size()> texts_;
};

}  // namespace

std::u16string_view plain_text_form(char16_t c) {
  static const FormTable table;  // built once; the views it hands out live as long
  return table.find(c);
}

}  // namespace penrook
