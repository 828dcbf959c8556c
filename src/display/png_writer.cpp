#include "display/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace mireta::display {
namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Runs the libpng calls; false after a libpng error (longjmp lands here).
bool write_rows(png_structp png, png_infop info, const image::PixelImage& picture,
                std::vector<std::uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* src = picture.row(y);
    for (std::int32_t x = 0; x < picture.width; ++x) {
      row[3 * x] = src[4 * x + 2];
      row[3 * x + 1] = src[4 * x + 1];
      row[3 * x + 2] = src[4 * x];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(const image::PixelImage& picture) {
  std::vector<std::uint8_t> out;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < std::size_t{4} * static_cast<std::size_t>(picture.width) *
                                  static_cast<std::size_t>(picture.height))
    return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> row(std::size_t{3} * static_cast<std::size_t>(picture.width));
  bool ok = false;
  if (info != nullptr) {
    png_set_write_fn(png, &out, append_bytes, no_flush);
    ok = write_rows(png, info, picture, row);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

}  // namespace mireta::display
