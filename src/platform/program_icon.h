// The program's icon, drawn in code: a rounded dark-blue square with a white
// "M", 32 x 32 pixels.
#pragma once

#include <array>
#include <cstdint>

namespace mireta::platform {

inline constexpr int kIconSide = 32;
// ARGB8888 pixels, rows top-down; the corners outside the rounding are
// transparent.
using IconPixels = std::array<std::uint32_t, kIconSide * kIconSide>;
IconPixels program_icon();

}  // namespace mireta::platform
