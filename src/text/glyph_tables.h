// Tables of the glyph copy: inked pixels per byte and 4 x 4 coverage to alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace mireta::text {

// For a bitmap byte b: (0 bits in the high nibble) x 256 + (0 bits in the low
// nibble). A 0 bit is an inked pixel, so one lookup counts the ink of two
// neighbouring 4-pixel columns.
inline constexpr std::array<std::int32_t, 256> kInkCount = [] {
  std::array<std::int32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int high = 0, low = 0;
    for (int bit = 0; bit < 4; ++bit) {
      if ((b & (0x10 << bit)) == 0) ++high;
      if ((b & (0x01 << bit)) == 0) ++low;
    }
    table[b] = high * 256 + low;
  }
  return table;
}();

// Alpha of a 4 x 4 block with n inked pixels: min(18 n, 255).
inline constexpr std::array<std::uint8_t, 32> kCoverageAlpha = [] {
  std::array<std::uint8_t, 32> table{};
  for (int n = 0; n < 32; ++n) table[n] = static_cast<std::uint8_t>(std::min(18 * n, 255));
  return table;
}();

}  // namespace mireta::text
