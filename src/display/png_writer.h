// Encodes a composed picture as an 8-bit RGB PNG (the window ignores alpha).
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel_image.h"

namespace mireta::display {

// Empty on failure.
std::vector<std::uint8_t> encode_png_rgb(const image::PixelImage& picture);

}  // namespace mireta::display
