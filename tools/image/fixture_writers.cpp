/*
 * Builds picture files in memory: BMP byte by byte, and PNG, JPEG and GIF through libpng, libjpeg
 * and giflib, whose output callbacks append to a std::vector passed as the library's user pointer.
 * Each public writer takes a spec, lays out the header and palette first, then feeds rows in the
 * order the format stores them, and returns the finished bytes. Palettes arrive as packed 32-bit
 * colours and are split into the byte layout each library wants. write_png and write_gif return an
 * empty vector when the library aborts or cannot start.
 */
#include "fixture_writers.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "base/byte_reader.h"

namespace mireta::image::fixtures {
namespace {

// Rows are padded to a multiple of 4 bytes: width 13 at 24 bits is 312 bits, so (312+31)/32*4 = 40
// bytes, and width 9 at 1 bit needs 4.
std::size_t bmp_stride(std::int32_t width, int bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

// 24- and 32-bit pixels are copied as they are. Smaller depths pack 8/bits pixels per byte,
// leftmost pixel in the high bits, and OR them into the output, which must therefore start zeroed.
// At 4 bits, x=0 shifts by 4 and x=1 by 0; sample values are not masked to the bit depth.
void pack_bmp_row(const BmpSpec& s, std::int32_t y, std::uint8_t* out) {
  const int bytes_per_pixel = s.bits / 8;
  for (std::int32_t x = 0; x < s.width; ++x) {
    if (s.bits >= 24) {
      std::memcpy(out + x * bytes_per_pixel,
                  &s.samples[(std::size_t(y) * s.width + x) * bytes_per_pixel], bytes_per_pixel);
      continue;
    }
    const std::uint8_t v = s.samples[std::size_t(y) * s.width + x];
    const int per_byte = 8 / s.bits;
    const int shift = 8 - s.bits * (x % per_byte + 1);
    out[x / per_byte] |= static_cast<std::uint8_t>(v << shift);
  }
}

// libpng write callback; the io pointer is the vector given to png_set_write_fn.
void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing is buffered outside the vector, so a flush has nothing to do.
void png_no_flush(png_structp) {}

// Samples per pixel for each colour type; anything not listed, RGBA included, counts as 4.
int png_channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Splits 0xAARRGGBB entries into a PLTE colour list and a matching alpha list. tRNS is written
// only when some entry is not fully opaque, and then carries one alpha per palette entry.
void set_png_palette(png_structp png, png_infop info, const PngSpec& s) {
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  bool any_alpha = false;
  for (std::uint32_t e : s.palette) {
    colours.push_back(
        {static_cast<png_byte>(e >> 16), static_cast<png_byte>(e >> 8), static_cast<png_byte>(e)});
    alphas.push_back(static_cast<png_byte>(e >> 24));
    any_alpha |= (e >> 24) != 0xFF;
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (any_alpha) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
}

// giflib output callback; UserData is the vector given to EGifOpen, and returning n reports every
// byte as taken.
int gif_append(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// An empty palette yields no colour map; the top byte of each entry is ignored.
ColorMapObject* gif_map(const std::vector<std::uint32_t>& palette) {
  if (palette.empty()) return nullptr;
  std::vector<GifColorType> colours;
  for (std::uint32_t e : palette)
    colours.push_back({static_cast<GifByteType>(e >> 16), static_cast<GifByteType>(e >> 8),
                       static_cast<GifByteType>(e)});
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

void put_gif_image(GifFileType* gif, const GifImageSpec& im) {
  // The graphic control block is emitted only for a non-negative transparent index, and it must
  // precede the image descriptor it applies to.
  if (im.transparent_index >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = im.transparent_index;
    GifByteType ext[4];
    const std::size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
  }
  ColorMapObject* map = gif_map(im.local_palette);
  EGifPutImageDesc(gif, im.left, im.top, im.width, im.height, im.interlaced, map);
  GifFreeMapObject(map);
  std::vector<int> rows;
  // Interlaced images take rows in GIF's four-pass order while indices stay top-first; for height
  // 5 the order is 0, 4, 2, 1, 3.
  if (im.interlaced) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < im.height; y += step[p]) rows.push_back(y);
  } else {
    for (int y = 0; y < im.height; ++y) rows.push_back(y);
  }
  // indices must hold width x height entries; each row is copied out before EGifPutLine.
  for (int y : rows) {
    std::vector<GifPixelType> line(im.indices.begin() + std::ptrdiff_t(y) * im.width,
                                   im.indices.begin() + std::ptrdiff_t(y + 1) * im.width);
    EGifPutLine(gif, line.data(), im.width);
  }
}

}  // namespace

std::vector<std::uint8_t> write_bmp(const BmpSpec& s) {
  const std::size_t stride = bmp_stride(s.width, s.bits);
  const std::size_t palette_bytes = 4 * s.palette.size();
  // 54 bytes are the 14-byte file header plus the 40-byte information header; a two-entry palette
  // puts the pixels at 62.
  const std::size_t offset = 54 + palette_bytes;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // File size is the pixel offset plus stride x height.
  put_le(out, offset + stride * s.height, 4);
  put_le(out, 0, 4);
  put_le(out, offset, 4);
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(s.width), 4);
  // A negative height marks top-down row order.
  put_le(out, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height), 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(s.bits), 2);
  put_le(out, s.compression, 4);
  put_le(out, stride * s.height, 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  // The colour count is the number of palette entries given, zero when none are.
  put_le(out, s.palette.size(), 4);
  put_le(out, 0, 4);
  for (std::uint32_t e : s.palette) put_le(out, e, 4);
  for (std::int32_t row = 0; row < s.height; ++row) {
    // Samples are top row first, so bottom-up files store the last sample row first: with height
    // 2, file row 0 is sample row 1.
    const std::int32_t y = s.top_down ? row : s.height - 1 - row;
    std::vector<std::uint8_t> line(stride, 0);
    pack_bmp_row(s, y, line.data());
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

std::vector<std::uint8_t> write_png(const PngSpec& s) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng errors longjmp here; the structs are freed and an empty vector is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, png_append, png_no_flush);
  png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.colour_type,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s.colour_type == PNG_COLOR_TYPE_PALETTE) set_png_palette(png, info, s);
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  // Bytes per row are width x channels, doubled at 16-bit depth; a 3-wide 16-bit grey image has 6.
  const std::size_t stride =
      std::size_t(s.width) * png_channels(s.colour_type) * (s.bit_depth == 16 ? 2 : 1);
  std::vector<png_bytep> rows(s.height);
  for (std::uint32_t y = 0; y < s.height; ++y)
    rows[y] = const_cast<png_bytep>(s.samples.data() + stride * y);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> write_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                     std::span<const std::uint8_t> samples, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The standard libjpeg error manager ends the process on a fatal error instead of returning.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // jpeg_mem_dest allocates and grows this buffer; after finishing, it is copied into the vector
  // and released with std::free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  // in_color_space must be set before jpeg_set_defaults, which picks its defaults from it.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // next_scanline advances with each written row and selects the next row in samples.
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() +
                                        std::size_t(width) * components * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<std::uint8_t> write_gif(const GifSpec& s) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  if (gif == nullptr) return {};
  // GIF89 is needed for the graphic control extensions that put_gif_image may write.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = gif_map(s.global_palette);
  // Colour resolution 8 and background index 0 are fixed.
  EGifPutScreenDesc(gif, s.width, s.height, 8, 0, map);
  GifFreeMapObject(map);
  for (const GifImageSpec& im : s.images) put_gif_image(gif, im);
  // Closing writes the trailer and frees the giflib state.
  EGifCloseFile(gif, &error);
  return out;
}

}  // namespace mireta::image::fixtures
