/*
 * Rewrites a font's ToUnicode CMap so that characters naming a glyph form become plain text. The
 * program is split into tokens, its code spaces and mappings are read into a UnicodeMap, the texts
 * are replaced there, and a new CMap is written from it. Ranges are expanded to single codes on
 * reading, so the output needs bfchar blocks alone. No value from the top function tells the
 * caller to leave the map as it is: it could not be read, has no code space, or needs no change.
 */
#include "core/pdf/unicode_map.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/text_forms.h"

namespace penrook {
namespace {

// The PDF's limit of entries in one bfchar block.
constexpr std::size_t kBlock = 100;
// A map of more tokens than this is no font's: the stream is not what it claims.
constexpr std::size_t kMostTokens = 4u << 20;

using Token = QPDFTokenizer::Token;

// The CMap program's tokens, without white space and comments.
std::optional<std::vector<Token>> tokens_of(std::string_view cmap) {
  auto input = std::make_shared<BufferInputSource>("ToUnicode", std::string(cmap));
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  std::vector<Token> tokens;
  for (;;) {
    Token token = tokenizer.readToken(input, "ToUnicode", true);
    if (token.getType() == QPDFTokenizer::tt_eof) return tokens;
    // A list cut short would lose mappings, so a bad token or too many of them refuses the whole
    // map.
    if (token.getType() == QPDFTokenizer::tt_bad || tokens.size() == kMostTokens)
      return std::nullopt;
    tokens.push_back(std::move(token));
  }
}

bool is_string(const Token& t) {
  return t.getType() == QPDFTokenizer::tt_string;
}
bool is_word(const Token& t, std::string_view word) {
  return t.getType() == QPDFTokenizer::tt_word && t.getValue() == word;
}

// Joins big-endian byte pairs: 06 28 becomes U+0628. Surrogate pairs stay two units, and an odd
// length is refused.
std::optional<std::u16string> utf16(const std::string& bytes) {
  if (bytes.size() % 2) return std::nullopt;
  std::u16string units;
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                   static_cast<unsigned char>(bytes[i + 1]));
  return units;
}

void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += '<';
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  out += '>';
}

// Splits each unit high byte first, the reverse of utf16(), so U+0627 is written as <0627>.
void append_hex(std::string& out, std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  }
  append_hex(out, bytes);
}

// Reads the bytes as a big-endian number. The caller admits at most four, which an unsigned long
// can hold.
unsigned long number_of(const std::string& bytes) {
  unsigned long v = 0;
  for (unsigned char c : bytes) v = v << 8 | c;
  return v;
}

// The reverse of number_of(), padded to `size` bytes: 0x2A with size 2 gives 00 2A. The width
// matters because a code's length is part of the code.
std::string code_of(unsigned long v, std::size_t size) {
  std::string code(size, '\0');
  for (std::size_t k = size; k-- > 0; v >>= 8) code[k] = static_cast<char>(v & 0xFF);
  return code;
}

}  // namespace

// Looks for the words that open a block and passes over everything else. Each block's loop leaves
// `i` on the closing word, which the outer loop then steps past. One malformed entry refuses the
// whole map, so a partial one is not returned.
std::optional<UnicodeMap> read_unicode_map(std::string_view cmap) {
  const auto read = tokens_of(cmap);
  if (!read) return std::nullopt;
  const std::vector<Token>& tokens = *read;
  UnicodeMap map;
  auto& mappings = map.mappings;
  auto& spaces = map.spaces;
  auto add = [&](std::string code, std::u16string text) {
    mappings.push_back({std::move(code), std::move(text)});
  };
  auto text_at = [&](std::size_t k) -> std::optional<std::u16string> {
    if (k >= tokens.size() || !is_string(tokens[k])) return std::nullopt;
    return utf16(tokens[k].getValue());
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_word(tokens[i], "begincodespacerange")) {
      // Entries are pairs of strings, the low and high end of a code space, hence the step of two.
      for (++i; i + 1 < tokens.size() && !is_word(tokens[i], "endcodespacerange"); i += 2) {
        if (!is_string(tokens[i]) || !is_string(tokens[i + 1])) return std::nullopt;
        spaces.emplace_back(tokens[i].getValue(), tokens[i + 1].getValue());
      }
    } else if (is_word(tokens[i], "beginbfchar")) {
      for (++i; i + 1 < tokens.size() && !is_word(tokens[i], "endbfchar"); i += 2) {
        auto text = text_at(i + 1);
        if (!is_string(tokens[i]) || !text) return std::nullopt;
        add(tokens[i].getValue(), *text);
      }
    } else if (is_word(tokens[i], "beginbfrange")) {
      for (++i; i + 2 < tokens.size() && !is_word(tokens[i], "endbfrange");) {
        if (!is_string(tokens[i]) || !is_string(tokens[i + 1])) return std::nullopt;
        const std::string& low = tokens[i].getValue();
        const std::string& high = tokens[i + 1].getValue();
        // Both ends need the same width, since the codes between them are rebuilt at the width of
        // `low`.
        if (low.size() != high.size() || low.empty() || low.size() > 4) return std::nullopt;
        const unsigned long first = number_of(low);
        const unsigned long last = number_of(high);
        // Refuses a reversed range and bounds the expansion: one entry can yield at most 65536
        // mappings.
        if (last < first || last - first > 0xFFFF) return std::nullopt;
        if (tokens[i + 2].getType() == QPDFTokenizer::tt_array_open) {
          std::size_t k = i + 3;
          // In the array form each code has its own string: <05> <07> needs three. `k` must then
          // rest on the closing bracket, so an array too short or too long is refused.
          for (unsigned long v = first; v <= last; ++v, ++k) {
            auto text = text_at(k);
            if (!text) return std::nullopt;
            add(code_of(v, low.size()), *text);
          }
          if (k >= tokens.size() || tokens[k].getType() != QPDFTokenizer::tt_array_close)
            return std::nullopt;
          i = k + 1;
        } else {
          auto text = text_at(i + 2);
          if (!text || text->empty()) return std::nullopt;
          for (unsigned long v = first; v <= last; ++v) {
            std::u16string t = *text;
            // Just the last unit counts up: <0003> <0005> <0041> maps 3 to A, 4 to B and 5 to C.
            // Units before it repeat unchanged, and an empty text was refused above because it has
            // no last unit.
            t.back() = static_cast<char16_t>(t.back() + (v - first));
            add(code_of(v, low.size()), t);
          }
          i += 3;
        }
      }
    }
  }
  return map;
}

// Writes codes at the width they were read with, under a fixed header. The order of the mappings
// is kept.
std::string written_unicode_map(const UnicodeMap& map) {
  const auto& spaces = map.spaces;
  const auto& mappings = map.mappings;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
      "<< /Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
  out += std::to_string(spaces.size()) + " begincodespacerange\n";
  for (const auto& [low, high] : spaces) {
    append_hex(out, low);
    out += ' ';
    append_hex(out, high);
    out += '\n';
  }
  out += "endcodespacerange\n";
  for (std::size_t at = 0; at < mappings.size(); at += kBlock) {
    // The count before beginbfchar must match the entries that follow: 250 mappings make blocks of
    // 100, 100 and 50.
    const std::size_t n = std::min(kBlock, mappings.size() - at);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = at; k < at + n; ++k) {
      append_hex(out, std::string_view(mappings[k].code));
      out += ' ';
      append_hex(out, std::u16string_view(mappings[k].text));
      out += '\n';
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

std::optional<std::string> corrected_unicode_map(std::string_view cmap) {
  auto map = read_unicode_map(cmap);
  // Without a code space, a reader could not tell how many bytes make a code, so no new map is
  // written.
  if (!map || map->spaces.empty()) return std::nullopt;
  bool changed = false;
  for (UnicodeMapping& mapping : map->mappings) {
    // Forms are looked up by single unit; texts that are empty or longer, surrogate pairs
    // included, stay as they are.
    if (mapping.text.size() != 1) continue;
    if (auto plain = plain_text_form(mapping.text[0]); !plain.empty()) {
      // The new text may be longer than the old: U+FB01 becomes the two letters "fi".
      mapping.text = plain;
      changed = true;
    }
  }
  // With nothing replaced, rewriting would change just the layout, so the caller keeps the
  // original.
  if (!changed) return std::nullopt;
  return written_unicode_map(*map);
}

}  // namespace penrook
