// Base64, the form in which the pages may send large byte lists to write_binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge/base64.h"

namespace penrook {
namespace {

// The fixed vectors pin the exact text for one, two and no padding characters. Decoding is then
// checked by taking the encoder's own output back to the same bytes.
TEST(Base64, EncodesCanonicallyAndDecodesBack) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(encode_base64(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()),
              text);
  }
  std::vector<std::uint8_t> all(256 * 3 + 2);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  // 770 bytes leave a remainder of 2 when divided by 3, 769 leave 1 and 768 leave 0, so the three
  // lengths cover each kind of ending.
  for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(decode_base64(encode_base64(all.data(), n), back)) << n;
    EXPECT_EQ(back, std::vector<std::uint8_t>(all.begin(), all.begin() + n));
  }
}

}  // namespace
}  // namespace penrook
