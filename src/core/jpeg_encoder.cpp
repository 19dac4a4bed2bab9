#include "core/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace penrook {
namespace {

// libjpeg reports a fatal error by calling error_exit, which by default ends the
// process; this one jumps back to encode_jpeg with the message instead.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

void on_message(j_common_ptr) {}  // warnings are not worth a line on the console

// The encoding itself, free of C++ objects with destructors: a longjmp out of it
// skips none. The output buffer is libjpeg's (malloc), handed to the caller.
bool encode(const PixelRows& pixels, int quality, ErrorManager& errors, unsigned char** out,
            unsigned long* size) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.output_message = on_message;
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  info.input_components = 4;
  info.in_color_space = pixels.order == PixelOrder::kBgrx ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Huffman tables made for the picture: about a tenth fewer bytes, the same pixels.
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data + info.next_scanline * pixels.stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg(const PixelRows& pixels, int quality) {
  if (!pixels.data || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.width > JPEG_MAX_DIMENSION || pixels.height > JPEG_MAX_DIMENSION ||
      pixels.stride < static_cast<std::size_t>(pixels.width) * 4)
    return Error{"no pixels to encode"};
  if (quality < 1 || quality > 100) return Error{"JPEG quality out of range"};
  ErrorManager errors{};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = encode(pixels, quality, errors, &out, &size);
  std::vector<std::uint8_t> bytes;
  if (ok && out) bytes.assign(out, out + size);
  std::free(out);
  if (!ok) return Error{std::string("JPEG encoding failed: ") + errors.message};
  return bytes;
}

}  // namespace penrook
