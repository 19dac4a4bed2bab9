// The platform-free parts of painting the PDF export's pages: the page's request, where
// the picture is cut into pages, the JPEG encoder and the base64 that carries the pages
// to the page.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/jpeg_encoder.h"
#include "core/page_slices.h"
#include "core/paint_request.h"

namespace penrook {
namespace {

// An exact multiple gives no empty page at the end: 4096 rows make two pages, and one row more
// makes a third of height 1. No rows, negative rows or a page height of 0 give no pages at all.
TEST(PageSlices, PicturesAreCutIntoFullPagesAndAShorterLast) {
  struct Case {
    int rows;
    int page_rows;
    std::vector<PageSlice> pages;
  };
  const Case cases[] = {
      {4096, 2048, {{0, 2048}, {2048, 2048}}},
      {4097, 2048, {{0, 2048}, {2048, 2048}, {4096, 1}}},
      {5, 2048, {{0, 5}}},
      {0, 2048, {}},
      {-3, 2048, {}},
      {100, 0, {}},
  };
  for (const Case& c : cases) {
    const auto pages = page_slices(c.rows, c.page_rows);
    // Stops here on a different count, because the loop below indexes both lists.
    ASSERT_EQ(pages.size(), c.pages.size()) << c.rows;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].top, c.pages[i].top) << c.rows << " page " << i;
      EXPECT_EQ(pages[i].rows, c.pages[i].rows) << c.rows << " page " << i;
    }
  }
  // The benchmark's document: 23 pages, the last one 1,262 rows high.
  const auto rows = picture_rows(23158.97, 2);
  ASSERT_TRUE(rows);
  // The height is rounded up to whole px before it is scaled: 23158.97 becomes 23159, times 2 is
  // 46318. After 22 full pages, 45056 rows, 1262 are left.
  EXPECT_EQ(*rows, 46318);
  const auto pages = page_slices(*rows, 2048);
  ASSERT_EQ(pages.size(), 23u);
  EXPECT_EQ(pages.back().top, 22 * 2048);
  EXPECT_EQ(pages.back().rows, 1262);
}

TEST(PageSlices, OnlyAPositiveFiniteHeightHasAPicture) {
  EXPECT_EQ(*picture_rows(1024.0, 2), 2048);  // a whole px stays as it is
  // Shows the order of the two steps: 0.01 rounds up to 1 px and then doubles to 2. Scaling first
  // would give a single row.
  EXPECT_EQ(*picture_rows(0.01, 2), 2);
  // The last value is finite, but doubled it is 4e9, more than an int can hold.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 2e9})
    EXPECT_FALSE(picture_rows(bad, 2)) << bad;
  EXPECT_FALSE(picture_rows(10, 0));
}

TEST(Base64, EncodesCanonicallyAndDecodesBack) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(encode_base64(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()),
              text);
  }
  // 770 bytes leave 2 over when divided by 3. With the two shorter lengths below, remainders 2, 1
  // and 0 are all covered, and so are all three kinds of padding.
  std::vector<std::uint8_t> all(256 * 3 + 2);
  // 7 is odd, so its multiples run through all 256 byte values before they repeat.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(decode_base64(encode_base64(all.data(), n), back)) << n;
    EXPECT_EQ(back, std::vector<std::uint8_t>(all.begin(), all.begin() + n));
  }
}

// Decodes a JPEG file into RGB rows.
struct Decoded {
  int width = 0;
  int height = 0;
  // Three bytes for each pixel, row after row from the top, without padding.
  std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::vector<std::uint8_t>& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // The error handler has to be in place before the decoder is created. The standard one ends the
  // process on a fatal error, so a broken file stops the test run here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  // Must be set after the header is read, which fills in defaults, and before decompression
  // starts. The output size used below is known only after the start.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Decoded out{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // jpeg_read_scanlines advances output_scanline itself, and the row pointer is worked out anew
  // from it each time.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + info.output_scanline * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

TEST(JpegEncoder, EncodesTheRowsItIsGivenInEitherByteOrder) {
  // A picture 40 px wide in rows of 48 px (padding after each row), the left half red
  // and the right half blue; only its first 24 of 30 rows are encoded.
  constexpr int kWidth = 40, kRows = 30, kEncoded = 24;
  // 192 bytes from row to row, of which the 40 pixels use 160.
  constexpr std::size_t kStride = 48 * 4;
  for (PixelOrder order : {PixelOrder::kBgrx, PixelOrder::kXrgb}) {
    // The padding keeps the value 0x55. An encoder that took the rows as packed would pull it into
    // the picture and shift the colours.
    std::vector<std::uint8_t> pixels(kStride * kRows, 0x55);
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* p = pixels.data() + y * kStride + x * 4;
        // The rows below the encoded part are blue on the left as well, so reading rows from there
        // would show up as missing red.
        const bool red = x < kWidth / 2 && y < kEncoded;
        const std::uint8_t r = red ? 255 : 0, b = red ? 0 : 255;
        if (order == PixelOrder::kBgrx) {
          p[0] = b, p[1] = 0, p[2] = r, p[3] = 0xFF;
        } else {
          p[0] = 0xFF, p[1] = r, p[2] = 0, p[3] = b;
        }
      }
    }
    auto file = encode_jpeg({pixels.data(), kWidth, kEncoded, kStride, order}, 98);
    ASSERT_TRUE(file) << file.error();
    ASSERT_GE(file->size(), 4u);
    // FF D8 is the marker that opens every JPEG file.
    EXPECT_EQ((*file)[0], 0xFF);
    EXPECT_EQ((*file)[1], 0xD8);
    const Decoded image = decode(*file);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kEncoded);
    auto at = [&](int x, int y, int c) { return int{image.rgb[(y * kWidth + x) * 3 + c]}; };
    // The first, middle and last encoded row. The samples at x = 4 and x = 35 stay well away from
    // the colour edge at x = 20, and the limits leave room because JPEG is lossy.
    for (int y : {0, kEncoded / 2, kEncoded - 1}) {
      EXPECT_GT(at(4, y, 0), 230) << "red at the left, row " << y;
      EXPECT_LT(at(4, y, 2), 25);
      EXPECT_LT(at(kWidth - 5, y, 0), 25) << "blue at the right, row " << y;
      EXPECT_GT(at(kWidth - 5, y, 2), 230);
    }
  }
}

TEST(JpegEncoder, RefusesWhatItCannotEncode) {
  std::vector<std::uint8_t> pixels(16 * 4 * 4, 0xFF);
  // The valid starting point. Each case below copies it and breaks one thing, so the refusal has a
  // single cause.
  const PixelRows good{pixels.data(), 16, 4, 16 * 4, PixelOrder::kBgrx};
  EXPECT_TRUE(encode_jpeg(good, 1));
  EXPECT_TRUE(encode_jpeg(good, 100));
  EXPECT_FALSE(encode_jpeg(good, 0));
  EXPECT_FALSE(encode_jpeg(good, 101));
  PixelRows bad = good;
  bad.stride = 15 * 4;  // shorter than a row
  EXPECT_FALSE(encode_jpeg(bad, 90));
  bad = good;
  bad.width = 0;
  EXPECT_FALSE(encode_jpeg(bad, 90));
  bad = good;
  bad.data = nullptr;
  EXPECT_FALSE(encode_jpeg(bad, 90));
  bad = good;
  bad.width = 70000;  // beyond what JPEG can hold
  // The stride grows along with the width, leaving the width as the only fault. The buffer has
  // just 256 bytes, so the refusal must come before any row is read.
  bad.stride = 70000 * 4;
  EXPECT_FALSE(encode_jpeg(bad, 90));
}

// The JSON names such as pageRows and htmlClass map to the request's fields. The height may have a
// fraction, and text beyond ASCII comes through unchanged.
TEST(PaintRequest, TakesTheExportsRequest) {
  const auto request = parse_paint_request(
      R"({"html":"<div class=\"markdown-body\">é</div>","htmlClass":"theme-dark","width":703,)"
      R"("height":23158.97,"scale":2,"pageRows":2048,"quality":98,"remote":true})");
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->html, "<div class=\"markdown-body\">\u00e9</div>");
  EXPECT_EQ(request->html_class, "theme-dark");
  EXPECT_EQ(request->width, 703);
  EXPECT_DOUBLE_EQ(request->height, 23158.97);
  EXPECT_EQ(request->scale, 2);
  EXPECT_EQ(request->page_rows, 2048);
  EXPECT_EQ(request->quality, 98);
  EXPECT_TRUE(request->remote);
}

TEST(PaintRequest, RefusesRequestsThatCannotBePainted) {
  const std::string tail = R"("scale":2,"pageRows":2048,"quality":98})";
  const std::string ok_head = R"({"html":"<p>x</p>","width":703,"height":100,)";
  // Head and tail together must be accepted, or the cases below would prove nothing. The request
  // has neither htmlClass nor remote, so both are optional.
  ASSERT_TRUE(parse_paint_request(ok_head + tail));
  // Each complete object has one fault: a missing, empty or mistyped field, or a number out of
  // range. An optional field is still refused when its type is wrong.
  const std::string bad[] = {
      "",
      "[]",
      "{",
      R"({"width":703,"height":100,)" + tail,
      R"({"html":"","width":703,"height":100,)" + tail,
      R"({"html":7,"width":703,"height":100,)" + tail,
      R"({"html":"<p>x</p>","width":0,"height":100,)" + tail,
      R"({"html":"<p>x</p>","width":703.5,"height":100,)" + tail,
      R"({"html":"<p>x</p>","width":703,"height":0,)" + tail,
      R"({"html":"<p>x</p>","width":703,"height":-5,)" + tail,
      R"({"html":"<p>x</p>","width":703,"height":"100",)" + tail,
      R"({"html":"<p>x</p>","width":703,"height":1e300,)" + tail,
      ok_head + R"("scale":0,"pageRows":2048,"quality":98})",
      ok_head + R"("scale":2,"pageRows":40000,"quality":98})",
      ok_head + R"("scale":2,"pageRows":2048,"quality":101})",
      ok_head + R"("scale":2,"pageRows":2048})",
      ok_head + R"("scale":2,"pageRows":2048,"quality":98,"remote":"yes"})",
      ok_head + R"("htmlClass":1,"scale":2,"pageRows":2048,"quality":98})",
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse_paint_request(text)) << text;
}

}  // namespace
}  // namespace penrook
