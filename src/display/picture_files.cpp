/*
 * Turns a picture of four bytes per pixel into the bytes of a whole BMP or JPEG file, held in a
 * vector. Both encoders first check with whole() that the buffer covers width x height pixels, and
 * return an empty vector otherwise. The BMP path writes its headers and rows by hand. The JPEG
 * path sets up a libjpeg compressor whose error handler longjmps back into compress(), so a
 * libjpeg failure gives an empty vector instead of ending the process. Pixel bytes are read in
 * blue, green, red, alpha order.
 */
#include "display/picture_files.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

#include "base/byte_writer.h"

namespace mireta::display {
namespace {

// Holds only when both sides are positive and the buffer has at least 4 bytes per pixel; a longer
// buffer is accepted.
bool whole(const image::PixelImage& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() >= std::size_t{4} * static_cast<std::size_t>(picture.width) *
                                      static_cast<std::size_t>(picture.height);
}

// The error manager must be the first member so that info->err, which points at it, can be cast
// back to the whole struct to reach the jump buffer.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which would end the process, with a jump back to the setjmp in
// compress, which then returns false.
[[noreturn]] void leave_on_error(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// Drops libjpeg's warning and error text instead of printing it.
void keep_quiet(j_common_ptr) {}

// The libjpeg calls; false after a libjpeg error (longjmp lands here).
// Nothing with a destructor lives between setjmp and the calls.
bool compress(jpeg_compress_struct* info, JpegFailure* failure, const image::PixelImage* picture,
              int quality, unsigned char** out, unsigned long* out_size) {
  // setjmp returns 0 on the first pass; a nonzero return means leave_on_error jumped back from
  // inside a libjpeg call.
  if (setjmp(failure->jump)) return false;
  // With a null buffer and a zero size, libjpeg mallocs the output buffer and grows it as needed;
  // encode_jpeg frees it with std::free.
  jpeg_mem_dest(info, out, out_size);
  info->image_width = static_cast<JDIMENSION>(picture->width);
  info->image_height = static_cast<JDIMENSION>(picture->height);
  info->input_components = 4;
  // JCS_EXT_BGRA reads each pixel as blue, green, red and a fourth byte, which is ignored.
  info->in_color_space = JCS_EXT_BGRA;
  // jpeg_set_defaults picks its defaults from in_color_space, so it must follow the input fields
  // and precede the colour space and quality settings.
  jpeg_set_defaults(info);
  jpeg_set_colorspace(info, JCS_YCbCr);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  // libjpeg advances next_scanline after each row it takes, so this loop feeds the rows top-down,
  // one per call.
  while (info->next_scanline < info->image_height) {
    // JSAMPROW is a non-const pointer, but libjpeg only reads input rows.
    JSAMPROW row =
        const_cast<JSAMPROW>(picture->row(static_cast<std::int32_t>(info->next_scanline)));
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const image::PixelImage& picture) {
  std::vector<std::uint8_t> out;
  if (!whole(picture)) return out;
  const std::size_t w = static_cast<std::size_t>(picture.width);
  // Each row takes 3 bytes per pixel, rounded up to a multiple of 4: width 5 gives 15, rounded to
  // 16.
  const std::size_t stride = (3 * w + 3) & ~std::size_t{3};
  const std::size_t image_bytes = stride * static_cast<std::size_t>(picture.height);
  // The file size field is 32 bits and includes the 54 header bytes, so larger images give an
  // empty result.
  if (image_bytes > 0xFFFFFFFFu - 54) return out;
  out.reserve(54 + image_bytes);
  out.push_back('B');
  out.push_back('M');
  // File size, two reserved zero halves, the 54-byte pixel offset, then the 40-byte info header
  // size.
  bytes::put_u32(out, static_cast<std::uint32_t>(54 + image_bytes));
  bytes::put_u32(out, 0);
  bytes::put_u32(out, 54);
  bytes::put_u32(out, 40);
  bytes::put_u32(out, static_cast<std::uint32_t>(picture.width));
  // A positive height marks the rows as stored bottom-up.
  bytes::put_u32(out, static_cast<std::uint32_t>(picture.height));
  bytes::put_u16(out, 1);
  bytes::put_u16(out, 24);
  // Compression 0 and five zero fields: image size, both resolutions and both colour counts.
  for (int i = 0; i < 6; ++i) bytes::put_u32(out, 0);
  for (std::int32_t y = picture.height - 1; y >= 0; --y) {
    const std::uint8_t* src = picture.row(y);
    for (std::size_t x = 0; x < w; ++x) {
      out.push_back(src[4 * x]);
      out.push_back(src[4 * x + 1]);
      out.push_back(src[4 * x + 2]);
    }
    // Zero padding up to the stride: 1 byte per row for width 5.
    out.resize(out.size() + (stride - 3 * w), 0);
  }
  return out;
}

std::vector<std::uint8_t> encode_jpeg(const image::PixelImage& picture, int quality) {
  std::vector<std::uint8_t> out;
  if (!whole(picture)) return out;
  // Clamped into 1..100: 0 becomes 1, 150 becomes 100.
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  jpeg_compress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = leave_on_error;
  failure.manager.output_message = keep_quiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The compressor is created outside compress() and destroyed on both the success and the jump
  // path.
  jpeg_create_compress(&info);
  const bool ok = compress(&info, &failure, &picture, quality, &buffer, &size);
  jpeg_destroy_compress(&info);
  if (ok && buffer != nullptr) out.assign(buffer, buffer + size);
  // Freed on every path, because libjpeg may have allocated the buffer before an error.
  std::free(buffer);
  return out;
}

}  // namespace mireta::display
