/*
 * Produces the bytes of a PNG file in memory with libpng, from a picture of four bytes per pixel.
 * encode validates the buffer, creates the write and info structs, routes libpng's output through
 * append_bytes into the result vector and calls write_rows, whose setjmp catches libpng errors.
 * Layout chooses RGB or RGBA and, when level is not negative, the filter set, the zlib level and a
 * gamma chunk. encode_png_rgb passes the default Layout, and encode_png_rgba passes alpha with its
 * level clamped to 0..9.
 */
#include "display/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace mireta::display {
namespace {

// The libpng write callback: the io pointer is the vector given to png_set_write_fn, and each
// chunk of bytes is appended to it.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes straight into memory, so there is nothing to flush.
void no_flush(png_structp) {}

struct Layout {
  bool alpha = false;
  int level = -1;  // -1: libpng's default, no gamma chunk
};

// Runs the libpng calls; false after a libpng error (longjmp lands here).
// Nothing with a destructor is made between setjmp and the calls.
bool write_rows(png_structp png, png_infop info, const image::PixelImage& picture, Layout layout,
                std::uint8_t* row) {
  // No error function was given to libpng, so on an error it longjmps to this jump buffer.
  if (setjmp(png_jmpbuf(png))) return false;
  const int channels = layout.alpha ? 4 : 3;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8,
               layout.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.level >= 0) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, layout.level);
    png_set_gAMA(png, info, 0.45455);
  }
  png_write_info(png, info);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* src = picture.row(y);
    for (std::int32_t x = 0; x < picture.width; ++x) {
      // The row buffer holds 4 bytes per pixel; RGB rows use only the first 3 x width bytes.
      std::uint8_t* dst = row + static_cast<std::ptrdiff_t>(channels) * x;
      // Source bytes are blue, green, red, alpha; PNG wants red, green, blue.
      dst[0] = src[4 * x + 2];
      dst[1] = src[4 * x + 1];
      dst[2] = src[4 * x];
      if (layout.alpha) dst[3] = src[4 * x + 3];
    }
    png_write_row(png, row);
  }
  // Finishes the image with the closing chunk; no extra info struct is written.
  png_write_end(png, nullptr);
  return true;
}

std::vector<std::uint8_t> encode(const image::PixelImage& picture, Layout layout) {
  std::vector<std::uint8_t> out;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < std::size_t{4} * static_cast<std::size_t>(picture.width) *
                                  static_cast<std::size_t>(picture.height))
    return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  // Made before write_rows, so that nothing with a destructor is created after setjmp.
  std::vector<std::uint8_t> row(std::size_t{4} * static_cast<std::size_t>(picture.width));
  bool ok = false;
  if (info != nullptr) {
    png_set_write_fn(png, &out, append_bytes, no_flush);
    ok = write_rows(png, info, picture, layout, row.data());
  }
  // Frees both structs; a null info is passed as it is.
  png_destroy_write_struct(&png, &info);
  // After an error the partly written bytes are thrown away.
  if (!ok) out.clear();
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(const image::PixelImage& picture) {
  return encode(picture, {});
}

std::vector<std::uint8_t> encode_png_rgba(const image::PixelImage& picture, int level) {
  // Level -3 becomes 0 and 12 becomes 9.
  return encode(picture, {true, level < 0 ? 0 : (level > 9 ? 9 : level)});
}

}  // namespace mireta::display
