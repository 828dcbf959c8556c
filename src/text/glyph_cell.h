// The 1-bit picture of one character as the rasteriser leaves it: a square
// cell, rows top-down, most significant bit first, 0 bits inked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mireta::text {

inline constexpr std::int32_t kMaxGlyphSize = 256;

// Sizes reach the glyph code unclamped from plain assignments; they are kept
// to 0-256 wherever they size or index anything.
constexpr std::int32_t clamp_glyph_size(std::int64_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, kMaxGlyphSize));
}

// Side of the square cell for a character width: 32 x (size / 8 + 2).
constexpr std::int32_t cell_side(std::int64_t size_x) {
  return 32 * (clamp_glyph_size(size_x) / 8 + 2);
}

struct GlyphCell {
  std::int32_t side = 0;           // pixels; a multiple of 8
  std::vector<std::uint8_t> bits;  // rows of side / 8 bytes; may hold fewer than side rows

  std::size_t row_bytes() const { return static_cast<std::size_t>(side) / 8; }
  std::size_t rows() const { return side > 0 ? bits.size() / row_bytes() : 0; }

  // side x side of paper (all bits 1).
  void clear(std::int32_t new_side) {
    side = new_side;
    bits.assign(row_bytes() * static_cast<std::size_t>(side), 0xFF);
  }
  void ink(std::int32_t x, std::int32_t y) {
    bits[row_bytes() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] &=
        static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
  }
  bool inked(std::int32_t x, std::int32_t y) const {
    return (bits[row_bytes() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] &
            (0x80u >> (x % 8))) == 0;
  }
};

}  // namespace mireta::text
