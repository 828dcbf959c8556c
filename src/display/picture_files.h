// BMP and JPEG files of pictures (PNG: png_writer.h). Each returns the whole
// file's bytes, empty on failure, for the caller to write atomically.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel_image.h"

namespace mireta::display {

// An uncompressed Windows bitmap: 54-byte headers, 24 bits per pixel, rows
// bottom-up as blue, green, red, each padded with zeros to a multiple of 4.
std::vector<std::uint8_t> encode_bmp(const image::PixelImage& picture);

// A baseline JPEG of three components at `quality` (1-100).
std::vector<std::uint8_t> encode_jpeg(const image::PixelImage& picture, int quality);

}  // namespace mireta::display
