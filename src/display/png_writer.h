// PNG files of pictures: composed windows (8-bit RGB, the window ignores
// alpha) and saved layers (8-bit RGBA with a compression level and gamma).
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel_image.h"

namespace mireta::display {

// Empty on failure.
std::vector<std::uint8_t> encode_png_rgb(const image::PixelImage& picture);

// 8-bit RGBA, no interlace, every row filter allowed, zlib level `level`
// (0-9), a gamma chunk of 1/2.2, rows top-down. Empty on failure.
std::vector<std::uint8_t> encode_png_rgba(const image::PixelImage& picture, int level);

}  // namespace mireta::display
