/*
 * Translates between bytes and base64 text, four characters for three bytes. Encoding indexes the
 * alphabet directly; decoding goes through its inverse, a 256-entry table built at compile time.
 * The decoder accepts just the spelling that the encoder would produce for the same bytes.
 */
#include "core/bridge/base64.h"

#include <array>

namespace penrook {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Entries start as kInvalid, so '=' and white space fail the same test as other foreign
// characters.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  // A non-empty text has at least four characters by now, so reading the last two stays in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(text.size() / 4 * 3 - padding);

  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t full = text.size() / 4 - (padding ? 1 : 0);
  std::uint8_t* o = out.data();
  for (std::size_t q = 0; q < full; ++q, in += 4) {
    const std::uint8_t a = kTable[in[0]], b = kTable[in[1]], c = kTable[in[2]], d = kTable[in[3]];
    // Every valid sextet is below 64; kInvalid has the top bits set.
    if ((a | b | c | d) & 0xC0) return false;
    *o++ = static_cast<std::uint8_t>(a << 2 | b >> 4);
    *o++ = static_cast<std::uint8_t>(b << 4 | c >> 2);
    *o++ = static_cast<std::uint8_t>(c << 6 | d);
  }
  // The padded last group: "TWE=" gives 19, 22, 4, hence bytes 77 and 97; "TWF=" leaves a low bit
  // set in c and is refused.
  if (padding) {
    const std::uint8_t a = kTable[in[0]], b = kTable[in[1]];
    const std::uint8_t c = padding == 1 ? kTable[in[2]] : 0;
    if ((a | b | c) & 0xC0) return false;
    *o++ = static_cast<std::uint8_t>(a << 2 | b >> 4);
    if (padding == 1) {
      *o++ = static_cast<std::uint8_t>(b << 4 | c >> 2);
      if (c & 0x03) return false;
    } else if (b & 0x0F) {
      return false;
    }
  }
  return true;
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
  // Prefilled with '=', so a short tail need not write its padding: byte 77 alone becomes "TQ==".
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = unsigned{data[i]} << 16 | unsigned{data[i + 1]} << 8 | data[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[v >> 12 & 63];
    *o++ = kAlphabet[v >> 6 & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (i < size) {
    const unsigned v = unsigned{data[i]} << 16 | (i + 1 < size ? unsigned{data[i + 1]} << 8 : 0u);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[v >> 12 & 63];
    if (i + 1 < size) *o++ = kAlphabet[v >> 6 & 63];
  }
  return out;
}

}  // namespace penrook
