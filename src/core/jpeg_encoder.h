// JPEG encoding of painted pages: the pixels as a painter hands them over (four bytes
// a pixel, the fourth unused), encoded as baseline JPEG (4:2:0, as a browser's canvas
// makes them) at a given quality, with Huffman tables optimised for the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"

namespace penrook {

// The order of a pixel's four bytes in memory; X is the unused byte.
enum class PixelOrder { kBgrx, kXrgb };

struct PixelRows {
  const std::uint8_t* data = nullptr;  // the first byte of the first row
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes from one row to the next
  PixelOrder order = PixelOrder::kBgrx;
};

// The JPEG file of the pixels at `quality` (1 to 100), or the encoder's error.
Result<std::vector<std::uint8_t>> encode_jpeg(const PixelRows& pixels, int quality);

}  // namespace penrook
