/*
 * Finishes a printed PDF without a full PDF parser, by searching its text and following its
 * cross-reference tables. One entry point reads the links a page reports, one rewrites the file
 * without repeated font files, and one builds an appendix that corrects the fonts' text maps, sets
 * the document information and adds link annotations. The appendix is a PDF incremental update:
 * its offsets count from the start of the given bytes, so it must directly follow exactly those
 * bytes. Font removal has to come before that update, because it returns a file with a /Prev
 * section unchanged. The helpers hand out views into the PDF, which must outlive them.
 */
#include "core/pdf/printed_pdf.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/utf8.h"
#include "core/pdf/text_forms.h"

namespace penrook {
namespace {

// A map of more glyphs than this is no font's: the file is not what it claims.
constexpr std::size_t kMostCMapBytes = 16u << 20;
// A chain of cross-reference sections longer than this loops.
constexpr int kMostSections = 64;
// The PDF's limit of entries in one bfchar block.
constexpr std::size_t kBlock = 100;

// The six white space characters of PDF, which include the null byte.
bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
// What may follow a complete number, name or keyword. The readers below test it so that a word is
// not taken from the front of a longer one.
bool is_delimiter(char c) {
  return is_space(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' ||
         c == ')' || c == '%';
}

std::size_t skip_space(std::string_view s, std::size_t at) {
  while (at < s.size() && is_space(s[at])) ++at;
  // The result may be the end of `s`, so callers compare it with the size before indexing.
  return at;
}

// A non-negative integer at `at` (after white space); `at` moves past it.
std::optional<long long> read_int(std::string_view s, std::size_t& at) {
  std::size_t i = skip_space(s, at);
  const std::size_t start = i;
  long long value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 15)
    value = value * 10 + (s[i++] - '0');
  // Signs, fractions and runs of 16 digits or more end here: after at most 15 digits the next
  // character must be a delimiter. That limit also keeps `value` from overflowing. `at` is left
  // alone on failure, so a caller can try another reading from the same place.
  if (i == start || (i < s.size() && !is_delimiter(s[i]))) return std::nullopt;
  at = i;
  return value;
}

// Moves `at` past `word` only when the whole word stands there: "R" matches in "5 0 R>>" but not
// in "RG". The white space after the word is left unread, which the stream reader depends on.
bool read_word(std::string_view s, std::size_t& at, std::string_view word) {
  std::size_t i = skip_space(s, at);
  if (s.substr(i, word.size()) != word) return false;
  i += word.size();
  if (i < s.size() && !is_delimiter(s[i])) return false;
  at = i;
  return true;
}

// The end of the literal string, hex string, dictionary or array starting at `at`,
// or npos.
std::size_t token_end(std::string_view s, std::size_t at) {
  if (at >= s.size()) return std::string_view::npos;
  if (s[at] == '(') {
    int depth = 0;
    for (std::size_t i = at; i < s.size(); ++i) {
      // A backslash takes the next character with it, so an escaped parenthesis does not count:
      // (a\)b) ends at its last character.
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '(') {
        ++depth;
      } else if (s[i] == ')' && --depth == 0) {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }
  if (s.substr(at, 2) == "<<" || s[at] == '[') {
    const bool dict = s[at] == '<';
    int depth = 0;
    for (std::size_t i = at; i < s.size();) {
      // Strings inside are jumped over whole, so a bracket or >> in their text does not change the
      // depth.
      if (s[i] == '(' || (s[i] == '<' && s.substr(i, 2) != "<<")) {
        i = token_end(s, i);
        if (i == std::string_view::npos) return i;
        continue;
      }
      if (dict ? s.substr(i, 2) == "<<" : s[i] == '[') {
        ++depth;
        i += dict ? 2 : 1;
      } else if (dict ? s.substr(i, 2) == ">>" : s[i] == ']') {
        i += dict ? 2 : 1;
        // The depth counts just the kind of bracket the token began with. For <</A <</B 1>>>> it
        // goes 1, 2, 1, 0, and the end is after the last >>.
        if (--depth == 0) return i;
      } else {
        ++i;
      }
    }
    return std::string_view::npos;
  }
  if (s[at] == '<') {
    const std::size_t close = s.find('>', at);
    return close == std::string_view::npos ? close : close + 1;
  }
  return std::string_view::npos;
}

// The positions just after each `/key` in `dict` that is the whole name.
std::vector<std::size_t> key_positions(std::string_view dict, std::string_view key) {
  // The search goes through the text at every depth, so a key in a nested dictionary is found too.
  // Callers try the positions in turn and take the first whose value has the form they need.
  std::vector<std::size_t> found;
  for (std::size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
    const std::size_t end = at + key.size();
    // The delimiter test keeps /FontFile from matching the start of /FontFile2.
    if (end >= dict.size() || is_delimiter(dict[end])) found.push_back(end);
  }
  return found;
}

struct Ref {
  long long number = 0;
  long long generation = 0;
};

// The first reference under `key`, such as 5 0 R. A value of another form is passed over and the
// next position tried.
std::optional<Ref> ref_value(std::string_view dict, std::string_view key) {
  for (std::size_t at : key_positions(dict, key)) {
    auto number = read_int(dict, at);
    auto generation = number ? read_int(dict, at) : std::nullopt;
    if (generation && read_word(dict, at, "R")) return Ref{*number, *generation};
  }
  return std::nullopt;
}

// The first direct integer under `key`. In "/Length 120 0 R" the 120 is an object number, so the
// look ahead rejects it; in "/Count 3 /Kids" no second integer follows and 3 is returned.
std::optional<long long> int_value(std::string_view dict, std::string_view key) {
  for (std::size_t at : key_positions(dict, key)) {
    std::size_t probe = at;
    auto number = read_int(dict, probe);
    if (!number) continue;
    // Not the first number of a reference.
    std::size_t after = probe;
    if (read_int(dict, after) && read_word(dict, after, "R")) continue;
    return number;
  }
  return std::nullopt;
}

// The string (literal or hex) under `key`, as written.
std::optional<std::string_view> string_value(std::string_view dict, std::string_view key) {
  for (std::size_t at : key_positions(dict, key)) {
    at = skip_space(dict, at);
    if (at < dict.size() && (dict[at] == '(' || (dict[at] == '<' && dict.substr(at, 2) != "<<"))) {
      const std::size_t end = token_end(dict, at);
      // The view keeps its brackets and escapes, so it can be copied into another dictionary
      // without being encoded again.
      if (end != std::string_view::npos) return dict.substr(at, end - at);
    }
  }
  return std::nullopt;
}

// Where the objects of a file start, gathered from its whole chain of sections. `trailer` is a
// view into the PDF.
struct Xref {
  std::map<long long, std::size_t> offsets;  // object number: where it starts
  std::string_view trailer;                  // the newest trailer dictionary
};

// Walks from the newest section at `start` to the oldest through /Prev. Any damage fails the whole
// read, since offsets from half a table could lead to outdated objects.
Result<Xref> read_xref(std::string_view pdf, std::size_t start) {
  Xref xref;
  std::set<std::size_t> seen;
  std::optional<std::size_t> next = start;
  for (int sections = 0; next; ++sections) {
    // A repeated offset means a loop; the count also bounds a long chain whose offsets all differ.
    if (sections == kMostSections || !seen.insert(*next).second)
      return Error{"its cross-reference sections loop"};
    std::size_t at = *next;
    next.reset();
    // A cross-reference stream begins with an object header instead of this word, so a file that
    // uses one is refused here.
    if (at >= pdf.size() || !read_word(pdf, at, "xref"))
      return Error{"it has no cross-reference table where it says"};
    while (!read_word(pdf, at, "trailer")) {
      // A subsection opens with its first object number and its count: "5 2" is followed by the
      // entries of objects 5 and 6.
      auto first = read_int(pdf, at);
      auto count = first ? read_int(pdf, at) : std::nullopt;
      if (!count) return Error{"its cross-reference table is damaged"};
      for (long long i = 0; i < *count; ++i) {
        auto offset = read_int(pdf, at);
        auto generation = offset ? read_int(pdf, at) : std::nullopt;
        const std::size_t kind = skip_space(pdf, at);
        // An entry is an offset, a generation and a letter, n for an object in use and f for a
        // free one. A count larger than the entries present ends in this error, because the next
        // read does not fit the pattern.
        if (!generation || kind >= pdf.size() || (pdf[kind] != 'n' && pdf[kind] != 'f'))
          return Error{"its cross-reference table is damaged"};
        at = kind + 1;
        // The newest section comes first and wins.
        if (pdf[kind] == 'n') xref.offsets.emplace(*first + i, static_cast<std::size_t>(*offset));
      }
    }
    at = skip_space(pdf, at);
    const std::size_t end = token_end(pdf, at);
    if (end == std::string_view::npos || pdf.substr(at, 2) != "<<")
      return Error{"its trailer is damaged"};
    const std::string_view trailer = pdf.substr(at, end - at);
    // The first trailer met is the newest. Older ones serve just to find the section before them.
    if (xref.trailer.empty()) xref.trailer = trailer;
    if (auto prev = int_value(trailer, "/Prev")) next = static_cast<std::size_t>(*prev);
  }
  return xref;
}

// Both views point into the PDF. `dict` includes its << and >>, and `stream` holds the bytes as
// stored, still encoded by any filter; it is empty for a plain dictionary.
struct Object {
  std::string_view dict;
  std::optional<std::string_view> stream;
};

// The object `ref` when it is a dictionary, or a stream with a direct length.
std::optional<Object> read_object(std::string_view pdf, const Xref& xref, const Ref& ref) {
  auto it = xref.offsets.find(ref.number);
  if (it == xref.offsets.end() || it->second >= pdf.size()) return std::nullopt;
  std::size_t at = it->second;
  auto number = read_int(pdf, at);
  auto generation = number ? read_int(pdf, at) : std::nullopt;
  // The header at the offset must repeat the number and generation asked for, so a wrong table
  // entry gives nothing instead of some other object.
  if (!generation || *number != ref.number || *generation != ref.generation ||
      !read_word(pdf, at, "obj"))
    return std::nullopt;
  at = skip_space(pdf, at);
  const std::size_t end = token_end(pdf, at);
  if (end == std::string_view::npos || pdf.substr(at, 2) != "<<") return std::nullopt;
  Object object{pdf.substr(at, end - at), std::nullopt};
  at = end;
  if (read_word(pdf, at, "stream")) {
    // The stream's bytes begin right after one line end, CR LF or LF. Skipping white space in
    // general would eat data bytes that happen to look like it.
    if (pdf.substr(at, 2) == "\r\n")
      at += 2;
    else if (at < pdf.size() && pdf[at] == '\n')
      at += 1;
    else
      return std::nullopt;
    auto length = int_value(object.dict, "/Length");
    // A length held in another object is not followed: int_value finds no direct number and the
    // object counts as unreadable. The comparison subtracts from the file size, which cannot wrap
    // because `at` lies within the file.
    if (!length || static_cast<std::size_t>(*length) > pdf.size() - at) return std::nullopt;
    object.stream = pdf.substr(at, static_cast<std::size_t>(*length));
  }
  return object;
}

// Decompresses a zlib stream in steps of 64 KiB. Data that is damaged, cut short or still going at
// kMostCMapBytes gives nothing, never a partial result.
std::optional<std::string> inflate_all(std::string_view data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK && out.size() < kMostCMapBytes) {
    const std::size_t at = out.size();
    out.resize(at + 65536);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = 65536;
    status = inflate(&z, Z_NO_FLUSH);
    // Trims the part of the step that was not filled: with 60000 bytes left over, 5536 of the
    // 65536 are kept.
    out.resize(at + 65536 - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // Leaving the loop at the size limit or for lack of input leaves another status here, so a
  // finished stream is told from a stopped one.
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Compresses into a buffer of the largest size zlib may need, then cuts it to the length written
// back. A valid zlib stream has a header even for no input, so an empty result can stand for
// failure.
std::string deflate_all(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hex string token ("<0041>"), or nothing.
std::optional<std::string> hex_bytes(std::string_view token) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return std::nullopt;
  std::string digits;
  for (char c : token.substr(1, token.size() - 2)) {
    if (is_space(c)) continue;
    if (hex_digit(c) < 0) return std::nullopt;
    digits += c;
  }
  // PDF reads a missing last digit as 0: <004> becomes the bytes 00 40. An empty string, <>, gives
  // no bytes and is still valid.
  if (digits.size() % 2) digits += '0';
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
  return bytes;
}

std::optional<std::u16string> utf16(std::string_view bytes) {
  // The bytes are big-endian pairs, 00 41 giving U+0041, so an odd count cannot be text. A
  // surrogate pair stays as two units.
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

// Writes each unit high byte first, the order utf16 reads, so text that was not replaced comes out
// with the value it had.
void append_hex(std::string& out, std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  }
  append_hex(out, bytes);
}

// The tokens of a CMap program that matter here: hex strings, brackets and words.
std::vector<std::string_view> cmap_tokens(std::string_view s) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < s.size();) {
    if (is_space(s[i])) {
      ++i;
    } else if (s[i] == '%') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (s[i] == '[' || s[i] == ']') {
      tokens.push_back(s.substr(i++, 1));
    } else if (s[i] == '(' || s[i] == '<') {
      std::size_t end = token_end(s, i);
      // An unclosed string takes the rest of the text, which ends the loop; hex_bytes then rejects
      // it if it stands where a code or text is due.
      if (end == std::string_view::npos) end = s.size();
      tokens.push_back(s.substr(i, end - i));
      i = end;
    } else {
      // At least one character is taken, so a stray closing delimiter still moves the loop
      // forward.
      std::size_t end = i + 1;
      while (end < s.size() && !is_delimiter(s[end])) ++end;
      if (s[i] == '/' || s[i] == '>') end = std::max(end, i + 1);
      tokens.push_back(s.substr(i, end - i));
      i = end;
    }
  }
  return tokens;
}

struct Mapping {
  std::string code;  // the glyph's code, as bytes
  std::u16string text;
};

// The glyph-to-text map with every glyph form replaced by its text, or nothing when
// the map names no such form or cannot be read.
std::optional<std::string> corrected_cmap(std::string_view cmap) {
  // Reads all the mappings of the old map into one list, replacing texts on the way, then writes a
  // complete new map. Mappings that did not change are kept as well, because the new map takes the
  // place of the whole old one.
  const auto tokens = cmap_tokens(cmap);
  std::vector<Mapping> mappings;
  bool changed = false;
  auto add = [&](std::string code, std::u16string text) {
    // The lookup is for a text of one UTF-16 unit; longer texts, surrogate pairs among them, pass
    // unchanged. An empty answer means that the unit has no replacement.
    if (text.size() == 1) {
      if (auto plain = plain_text_form(text[0]); !plain.empty()) {
        text = plain;
        changed = true;
      }
    }
    mappings.push_back({std::move(code), std::move(text)});
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "beginbfchar") {
      // The entries are pairs of code and text. The loop stops on endbfchar, and the outer loop
      // steps over it.
      for (++i; i + 1 < tokens.size() && tokens[i] != "endbfchar"; i += 2) {
        auto code = hex_bytes(tokens[i]);
        auto bytes = hex_bytes(tokens[i + 1]);
        auto text = bytes ? utf16(*bytes) : std::nullopt;
        if (!code || !text) return std::nullopt;
        add(*code, *text);
      }
    } else if (tokens[i] == "beginbfrange") {
      // The entries are triples: the low code, the high code and either a list of texts or a
      // single first text.
      for (++i; i + 2 < tokens.size() && tokens[i] != "endbfrange";) {
        auto low = hex_bytes(tokens[i]);
        auto high = hex_bytes(tokens[i + 1]);
        // Both codes must have the same width, and four bytes at most fit the unsigned long that
        // counts through them.
        if (!low || !high || low->size() != high->size() || low->empty() || low->size() > 4)
          return std::nullopt;
        auto number = [](const std::string& b) {
          unsigned long v = 0;
          // The first byte is the most significant: 01 2C reads as 1 * 256 + 44 = 300.
          for (unsigned char c : b) v = v << 8 | c;
          return v;
        };
        const unsigned long first = number(*low);
        const unsigned long last = number(*high);
        // Bounds the expansion to 65536 codes a range, so a few bytes of input cannot ask for
        // billions of mappings.
        if (last < first || last - first > 0xFFFF) return std::nullopt;
        auto code_of = [&](unsigned long v) {
          std::string code(low->size(), '\0');
          // Fills from the last byte backwards and keeps the width of the low code, since leading
          // zeros belong to a code: 300 in two bytes is 01 2C again.
          for (std::size_t k = code.size(); k-- > 0; v >>= 8) code[k] = static_cast<char>(v & 0xFF);
          return code;
        };
        if (tokens[i + 2] == "[") {
          std::size_t k = i + 3;
          // The list needs exactly one text for each code. <0003> <0005> [<0041> <0042> <0043>]
          // reads three texts from i + 3, must find the bracket at i + 6 and goes on at i + 7.
          for (unsigned long v = first; v <= last; ++v, ++k) {
            auto bytes = k < tokens.size() ? hex_bytes(tokens[k]) : std::nullopt;
            auto text = bytes ? utf16(*bytes) : std::nullopt;
            if (!text) return std::nullopt;
            add(code_of(v), *text);
          }
          if (k >= tokens.size() || tokens[k] != "]") return std::nullopt;
          i = k + 1;
        } else {
          auto bytes = hex_bytes(tokens[i + 2]);
          auto text = bytes ? utf16(*bytes) : std::nullopt;
          if (!text || text->empty()) return std::nullopt;
          for (unsigned long v = first; v <= last; ++v) {
            std::u16string t = *text;
            // The last unit counts up with the code: <0010> <0012> <0041> maps the three codes to
            // A, B and C. The range is written out code by code because replaced texts need no
            // longer follow one another.
            t.back() = static_cast<char16_t>(t.back() + (v - first));
            add(code_of(v), t);
          }
          i += 3;
        }
      }
    }
  }
  // With nothing replaced there is no reason to write the map again, and the caller leaves the
  // original in use.
  if (!changed) return std::nullopt;

  // The code space as the map declares it, from its count to its end.
  const std::size_t space = cmap.find("begincodespacerange");
  const std::size_t space_end = cmap.find("endcodespacerange");
  if (space == std::string_view::npos || space_end == std::string_view::npos || space_end < space)
    return std::nullopt;
  // The copy starts at the beginning of the line, so that the count in front of
  // begincodespacerange comes along with it.
  std::size_t line = cmap.find_last_of("\r\n", space);
  line = line == std::string_view::npos ? 0 : line + 1;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
      "<< /Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
  out += cmap.substr(line, space_end + std::string_view("endcodespacerange").size() - line);
  out += '\n';
  for (std::size_t at = 0; at < mappings.size(); at += kBlock) {
    // 250 mappings make blocks of 100, 100 and 50; the count in front of each must equal its
    // number of lines.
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

// `text` (UTF-8) as a PDF text string: literal when plain ASCII, else UTF-16BE.
std::string text_string(std::string_view text) {
  // The test holds whether char is signed or not: a byte of a multibyte character is either
  // negative or above 0x7F. Empty text counts as plain and becomes ().
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) {
    std::string out = "(";
    for (char c : text) {
      // Parentheses and backslashes would otherwise end or alter the literal string.
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  // The leading U+FEFF is what tells a reader that the string is UTF-16BE and not a single-byte
  // encoding.
  std::u16string units = u"\uFEFF";
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    at += decode_utf8(text.substr(at), cp);
    if (cp == kInvalidCodePoint) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // Splits a code point above U+FFFF into a surrogate pair. U+1F600 less 0x10000 is 0xF600;
      // its upper bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  std::string out;
  append_hex(out, std::u16string_view(units));
  return out;
}

// The references of the array under `key`.
std::vector<Ref> ref_array(std::string_view dict, std::string_view key) {
  std::vector<Ref> refs;
  for (std::size_t at : key_positions(dict, key)) {
    at = skip_space(dict, at);
    const std::size_t end = token_end(dict, at);
    if (end == std::string_view::npos || dict[at] != '[') continue;
    // Drops both brackets: "[3 0 R 7 0 R]" has 13 characters and leaves 11 to read.
    const std::string_view list = dict.substr(at + 1, end - at - 2);
    std::size_t i = 0;
    for (;;) {
      auto number = read_int(list, i);
      auto generation = number ? read_int(list, i) : std::nullopt;
      // Reading stops at the first element that is not a reference, and those before it are kept.
      // The first array found under the key decides the result.
      if (!generation || !read_word(list, i, "R")) break;
      refs.push_back({*number, *generation});
    }
    return refs;
  }
  return refs;
}

// The pages in order, below the page tree node `node`; a node met again is skipped.
void collect_pages(std::string_view pdf, const Xref& xref, const Ref& node,
                   std::set<long long>& seen, std::vector<Ref>& pages) {
  // Marking the node before going down ends the recursion when a damaged tree leads back to one of
  // its own ancestors.
  if (!seen.insert(node.number).second) return;
  const auto object = read_object(pdf, xref, node);
  if (!object) return;
  // The test is for this exact text with its single space. Any other dictionary that can be read
  // is taken as a page.
  if (object->dict.find("/Type /Pages") == std::string_view::npos) {
    pages.push_back(node);
    return;
  }
  for (const Ref& kid : ref_array(object->dict, "/Kids"))
    collect_pages(pdf, xref, kid, seen, pages);
}

// A number as PDF writes it: at most two decimals, no exponent.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
  return text;
}

// A table entry in use. Its length is fixed by PDF at 20 bytes, the space before the line end
// included, because readers find an entry by multiplying: offset 1234 becomes "0000001234 00000 n
// ".
std::string offset_entry(std::size_t offset) {
  char entry[24];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  return entry;
}

}  // namespace

// Treats two kinds of trouble differently: a record of the wrong shape fails the whole list, while
// a well-formed link that cannot be used in the PDF is left out without an error.
Result<std::vector<PdfLink>> parse_pdf_links(std::string_view text) {
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (!data.is_array()) return Error{"the links are not a list"};
  std::vector<PdfLink> links;
  for (const auto& item : data) {
    if (!item.is_object()) return Error{"a link is not a record"};
    PdfLink link;
    const auto number = [&](const char* key, double& out) {
      const auto it = item.find(key);
      if (it == item.end() || !it->is_number() || !std::isfinite(it->get<double>())) return false;
      out = it->get<double>();
      return true;
    };
    double page = 0;
    const auto url = item.find("url");
    if (!number("page", page) || !number("x", link.x) || !number("y", link.y) ||
        !number("width", link.width) || !number("height", link.height) || url == item.end() ||
        !url->is_string())
      return Error{"a link lacks its page, box or address"};
    // A whole number in this range converts to int exactly; 2.5 or -1 is an error.
    if (page < 0 || page > 1e6 || page != std::floor(page))
      return Error{"a link's page is not a page"};
    link.page = static_cast<int>(page);
    link.url = url->get<std::string>();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // address begins with the scheme, in lower case.
    const bool web = link.url.rfind("http://", 0) == 0 || link.url.rfind("https://", 0) == 0 ||
                     link.url.rfind("mailto:", 0) == 0;
    // Excludes spaces, control characters and bytes beyond ASCII, so the address can later be
    // written as a literal string with nothing but parentheses and backslashes escaped.
    const bool plain =
        std::all_of(link.url.begin(), link.url.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (web && plain && link.width > 0 && link.height > 0) links.push_back(std::move(link));
  }
  return links;
}

// Returns an unchanged copy whenever the file does not have the simple layout it needs or holds no
// repeated font. It reports no error, so the caller has a file to go on with either way.
std::string without_duplicate_fonts(std::string_view pdf) {
  const std::string whole(pdf);
  const std::size_t mark = pdf.rfind("startxref");
  if (pdf.substr(0, 5) != "%PDF-" || mark == std::string_view::npos) return whole;
  // Steps over the nine letters of startxref to the table's offset. The last such word in the file
  // belongs to the newest section.
  std::size_t at = mark + 9;
  const auto start = read_int(pdf, at);
  auto xref = start ? read_xref(pdf, static_cast<std::size_t>(*start)) : Result<Xref>(Error{""});
  // Only a file of one section, its objects in order before the table.
  if (!xref || int_value(xref->trailer, "/Prev")) return whole;
  std::vector<std::pair<std::size_t, long long>> order;  // offset, number
  for (const auto& [number, offset] : xref->offsets) order.emplace_back(offset, number);
  // In offset order, an object ends where the next one starts and the last ends at the table. That
  // is why an object behind the table rules the file out.
  std::sort(order.begin(), order.end());
  if (order.empty() || order.back().first >= static_cast<std::size_t>(*start)) return whole;

  // The font files, each kept as the first object of its bytes.
  constexpr std::string_view kKeys[] = {"/FontFile", "/FontFile2", "/FontFile3"};
  std::map<std::string_view, long long> first_of;
  std::map<long long, long long> kept_for;  // dropped copy: the object kept
  for (std::string_view key : kKeys) {
    for (std::size_t from = pdf.find(key); from != std::string_view::npos;
         from = pdf.find(key, from + 1)) {
      std::size_t probe = from + key.size();
      if (probe < pdf.size() && !is_delimiter(pdf[probe])) continue;
      auto number = read_int(pdf, probe);
      auto generation = number ? read_int(pdf, probe) : std::nullopt;
      if (!generation || !read_word(pdf, probe, "R")) continue;
      const auto object = read_object(pdf, *xref, Ref{*number, *generation});
      // An object already found to be a copy needs no second look when another font names it.
      if (!object || !object->stream || kept_for.count(*number)) continue;
      // The dictionary and the bytes must both match.
      const std::string_view content(
          object->dict.data(),
          object->stream->data() + object->stream->size() - object->dict.data());
      auto [it, fresh] = first_of.emplace(content, *number);
      // Two fonts may name the same object, which is no duplicate. If 12 is met first and 30 has
      // the same content, kept_for[30] is 12. A kept object is never dropped itself, so one lookup
      // gives the final number.
      if (!fresh && it->second != *number) kept_for[*number] = it->second;
    }
  }
  if (kept_for.empty()) return whole;

  // The header in front of the first object is kept as it is.
  std::string out(pdf.substr(0, order.front().first));
  std::map<long long, std::size_t> offsets;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto [offset, number] = order[i];
    if (kept_for.count(number)) continue;
    const std::size_t end = i + 1 < order.size() ? order[i + 1].first : *start;
    std::string object(pdf.substr(offset, end - offset));
    // A font that named a dropped copy names the kept one.
    for (std::string_view key : kKeys) {
      for (const auto& [dropped, kept] : kept_for) {
        // With 30 dropped for 12, "/FontFile2 30 0 R" becomes "/FontFile2 12 0 R".
        const std::string from = std::string(key) + " " + std::to_string(dropped) + " 0 R";
        for (std::size_t p = object.find(from); p != std::string::npos;
             p = object.find(from, p + 1)) {
          if (p + from.size() < object.size() && !is_delimiter(object[p + from.size()])) continue;
          object.replace(p, from.size(), std::string(key) + " " + std::to_string(kept) + " 0 R");
        }
      }
    }
    // Recorded from the output, since dropped objects and references of another length move
    // everything behind them.
    offsets[number] = out.size();
    out += object;
  }
  const long long size = int_value(xref->trailer, "/Size").value_or(0);
  const std::size_t table = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n";
  // Objects keep their numbers, so other references and the trailer still hold. The table runs
  // from 0 to Size - 1, and a dropped number becomes a free entry.
  for (long long n = 0; n < size; ++n) {
    auto it = offsets.find(n);
    out += it == offsets.end() ? std::string("0000000000 65535 f \n") : offset_entry(it->second);
  }
  // The old trailer can be used again because it has no /Prev, as tested above; startxref gets the
  // position of the new table.
  out += "trailer\n" + std::string(xref->trailer) + "\nstartxref\n" + std::to_string(table) +
         "\n%%EOF\n";
  return out;
}

// Builds the appendix and counts the pages, leaving the given bytes untouched. A fault in the
// file's structure is an error, whereas a text map or page that cannot be read is passed over and
// stays as printed.
Result<PdfUpdate> printed_pdf_update(std::string_view pdf, const PdfInformation& info) {
  const auto fail = [](std::string why) {
    return Error{"the printed PDF cannot be finished: " + why};
  };
  if (pdf.substr(0, 5) != "%PDF-") return fail("it is not a PDF");
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string_view::npos) return fail("it has no cross-reference table");
  std::size_t at = mark + 9;
  const auto start = read_int(pdf, at);
  if (!start) return fail("it has no cross-reference table");
  auto xref = read_xref(pdf, static_cast<std::size_t>(*start));
  if (!xref) return fail(xref.error());
  // /Size is one more than the highest object number, so it is also the first number free for a
  // new object.
  const auto size = int_value(xref->trailer, "/Size");
  const auto root_ref = ref_value(xref->trailer, "/Root");
  if (!size || !root_ref) return fail("its trailer names no catalogue");

  PdfUpdate update;
  const auto root = read_object(pdf, *xref, *root_ref);
  // Each step depends on the one before, from catalogue to page tree to count, so a break anywhere
  // ends in the single error below.
  const auto pages_ref = root ? ref_value(root->dict, "/Pages") : std::nullopt;
  const auto pages = pages_ref ? read_object(pdf, *xref, *pages_ref) : std::nullopt;
  const auto count = pages ? int_value(pages->dict, "/Count") : std::nullopt;
  if (!count) return fail("it has no page tree");
  update.pages = static_cast<int>(*count);

  std::string& out = update.appendix;
  // Keeps the first appended object off the file's last line. The byte belongs to the appendix and
  // is therefore counted in the offsets below.
  if (pdf.back() != '\n' && pdf.back() != '\r') out += '\n';
  std::map<long long, std::size_t> written;  // object number: offset in the whole file

  // Every font's map from glyphs to text; each map once.
  std::set<long long> maps;
  for (std::size_t from = pdf.find("/ToUnicode"); from != std::string_view::npos;
       from = pdf.find("/ToUnicode", from + 1)) {
    std::size_t probe = from + 10;
    auto number = read_int(pdf, probe);
    auto generation = number ? read_int(pdf, probe) : std::nullopt;
    // Fonts may share a map. Its number is remembered at the first meeting, even if the map then
    // turns out to be unusable.
    if (!generation || !read_word(pdf, probe, "R") || !maps.insert(*number).second) continue;
    const auto object = read_object(pdf, *xref, Ref{*number, *generation});
    if (!object || !object->stream) continue;
    const bool deflated = object->dict.find("/FlateDecode") != std::string_view::npos;
    // A stream is read when it is deflated or has no filter; one with some other filter is left
    // alone.
    if (!deflated && object->dict.find("/Filter") != std::string_view::npos) continue;
    std::optional<std::string> plain =
        deflated ? inflate_all(*object->stream) : std::string(*object->stream);
    if (!plain) continue;
    const auto corrected = corrected_cmap(*plain);
    if (!corrected) continue;
    const std::string data = deflate_all(*corrected);
    if (data.empty()) continue;
    // The corrected map takes the number of the old one, so the fonts need no change: readers let
    // the newer section win. The offset has to be taken before the object is written.
    written[*number] = pdf.size() + out.size();
    out += std::to_string(*number) + " " + std::to_string(*generation) +
           " obj\n<</Filter /FlateDecode /Length " + std::to_string(data.size()) + ">> stream\n";
    out += data;
    out += "\nendstream\nendobj\n";
  }

  // The document information: the title and creator given, the rest as printed.
  std::string dict =
      "<</Title " + text_string(info.title) + "\n/Creator " + text_string(info.creator);
  const auto old_ref = ref_value(xref->trailer, "/Info");
  const auto old = old_ref ? read_object(pdf, *xref, *old_ref) : std::nullopt;
  for (std::string_view key : {"/Producer", "/CreationDate", "/ModDate"}) {
    // These values are copied as written, brackets and escapes included. One that is missing is
    // left out.
    if (auto value = old ? string_value(old->dict, key) : std::nullopt)
      dict += "\n" + std::string(key) + " " + std::string(*value);
  }
  dict += ">>";
  const long long info_number = *size;
  written[info_number] = pdf.size() + out.size();
  out += std::to_string(info_number) + " 0 obj\n" + dict + "\nendobj\n";

  // Each page with links, again, with the annotations that make them live.
  long long next_number = info_number + 1;
  if (!info.links.empty()) {
    std::vector<Ref> page_refs;
    std::set<long long> seen;
    collect_pages(pdf, *xref, *pages_ref, seen, page_refs);
    std::map<int, std::vector<const PdfLink*>> by_page;
    for (const PdfLink& link : info.links) {
      // A link beyond the last page is dropped. Page numbers count from 0 and must not be
      // negative, which parse_pdf_links makes sure of.
      if (link.page < static_cast<int>(page_refs.size())) by_page[link.page].push_back(&link);
    }
    for (const auto& [index, links] : by_page) {
      const Ref& ref = page_refs[static_cast<std::size_t>(index)];
      const auto page = read_object(pdf, *xref, ref);
      // A page that already has annotations keeps them and gets no links, since a second /Annots
      // key in one dictionary would be ambiguous.
      if (!page || !key_positions(page->dict, "/Annots").empty()) continue;
      // The paper's height, from the page's media box.
      double height = 841.89;
      for (std::size_t at : key_positions(page->dict, "/MediaBox")) {
        at = skip_space(page->dict, at);
        if (at < page->dict.size() && page->dict[at] == '[') {
          // sscanf needs a string that ends in a null byte, which a view into the file does not
          // give; 80 characters are copied for the four numbers.
          const std::string box(page->dict.substr(at + 1, 80));
          double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
          if (std::sscanf(box.c_str(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4 && y1 > y0)
            height = y1 - y0;
        }
      }
      std::string annots;
      for (const PdfLink* link : links) {
        constexpr double kPointsPerPx = 0.75;
        const double left = info.left_margin + link->x * kPointsPerPx;
        // Layout y grows downwards from the top margin, PDF y upwards from the bottom, and the
        // margins are in points. On a page 842 high with a margin of 36, a link at y 100 and 20 px
        // high has its top at 842 - 36 - 75 = 731 and its bottom at 731 - 15 = 716.
        const double top = height - info.top_margin - link->y * kPointsPerPx;
        std::string uri;
        for (char c : link->url) {
          if (c == '(' || c == ')' || c == '\\') uri += '\\';
          uri += c;
        }
        written[next_number] = pdf.size() + out.size();
        out += std::to_string(next_number) + " 0 obj\n<</Type /Annot\n/Subtype /Link\n/Rect [" +
               number_text(left) + " " + number_text(top - link->height * kPointsPerPx) + " " +
               number_text(left + link->width * kPointsPerPx) + " " + number_text(top) +
               "]\n/Border [0 0 0]\n/A <</S /URI\n/URI (" + uri + ")>>>>\nendobj\n";
        annots += (annots.empty() ? "" : " ") + std::to_string(next_number) + " 0 R";
        next_number += 1;
      }
      std::string dict_text(page->dict);
      // Goes in just before the closing >>, so the rest of the page's dictionary is carried over
      // unchanged.
      dict_text.insert(dict_text.size() - 2, "\n/Annots [" + annots + "]");
      // The page is written again under its own number, so the page tree still leads to it.
      written[ref.number] = pdf.size() + out.size();
      out += std::to_string(ref.number) + " " + std::to_string(ref.generation) + " obj\n" +
             dict_text + "\nendobj\n";
    }
  }

  const std::size_t xref_at = pdf.size() + out.size();
  out += "xref\n";
  for (auto it = written.begin(); it != written.end();) {
    // The map is sorted by number, so neighbours with consecutive numbers share one subsection:
    // objects 5, 6 and 9 give "5 2" with two entries and "9 1" with one.
    auto run_end = it;
    long long next = it->first;
    while (run_end != written.end() && run_end->first == next) ++run_end, ++next;
    out += std::to_string(it->first) + " " + std::to_string(next - it->first) + "\n";
    for (; it != run_end; ++it) out += offset_entry(it->second);
  }
  // next_number is one above the last number used, as /Size must be. /Prev leads readers to the
  // old table for every object not written again.
  out += "trailer\n<</Size " + std::to_string(next_number) + "\n/Root " +
         std::to_string(root_ref->number) + " " + std::to_string(root_ref->generation) +
         " R\n/Info " + std::to_string(info_number) + " 0 R\n/Prev " + std::to_string(*start);
  // The file's identifier is carried over when it is a direct array, as readers look for it in the
  // newest trailer.
  for (std::size_t id : key_positions(xref->trailer, "/ID")) {
    const std::size_t open = skip_space(xref->trailer, id);
    const std::size_t end = token_end(xref->trailer, open);
    if (end != std::string_view::npos && xref->trailer[open] == '[')
      out += "\n/ID " + std::string(xref->trailer.substr(open, end - open));
    break;
  }
  out += ">>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return update;
}

}  // namespace penrook
