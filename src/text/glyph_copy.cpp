#include "text/glyph_copy.h"

#include <algorithm>
#include <limits>

#include "text/glyph_tables.h"

namespace mireta::text {
namespace {

std::int32_t upright_if_unturned(std::int32_t rotation) {
  return rotation >= 1 && rotation <= 3 ? rotation : 0;
}

std::int32_t channel(std::uint32_t colour, int shift) {
  return static_cast<std::int32_t>((colour >> shift) & 0xFF);
}

// Per channel: from + (to - from) * num / den, truncating toward zero.
std::uint32_t interpolate(std::uint32_t from, std::uint32_t to, std::int32_t num,
                          std::int32_t den) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::int32_t f = channel(from, shift);
    const std::int32_t v = f + (channel(to, shift) - f) * num / den;
    out |= static_cast<std::uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

// Ink in the 4 x 4 block of column group `j` and rows r..r+3; rows past the
// data and bytes past a row count as paper.
int block_ink(const GlyphCell& cell, std::size_t r, std::int32_t j) {
  const std::size_t row_bytes = cell.row_bytes();
  const std::size_t byte = static_cast<std::size_t>(j) / 2;
  if (byte >= row_bytes) return 0;
  const std::size_t end = std::min(cell.rows(), r + 4);
  std::int32_t count = 0;
  for (std::size_t row = r; row < end; ++row) count += kInkCount[cell.bits[row * row_bytes + byte]];
  return (j % 2 == 0) ? count >> 8 : count & 0xFF;
}

bool bit_inked(const GlyphCell& cell, std::size_t r, std::int32_t j) {
  const std::size_t byte = static_cast<std::size_t>(j) / 8;
  if (byte >= cell.row_bytes()) return false;
  return (cell.bits[r * cell.row_bytes() + byte] & (0x80u >> (j % 8))) == 0;
}

std::uint32_t compose_over(std::uint32_t dest, std::uint32_t colour, std::int32_t alpha) {
  const std::int32_t s = alpha + 1;
  const std::int32_t ad = static_cast<std::int32_t>(dest >> 24);
  const std::int32_t a2 = (ad + s - ad * s / 256 - 1) & 0xFF;
  std::uint32_t out = static_cast<std::uint32_t>(a2) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::int32_t cd = channel(dest, shift);
    const std::int32_t c = cd + (channel(colour, shift) - cd) * s / (a2 + 1);
    out |= static_cast<std::uint32_t>(c & 0xFF) << shift;
  }
  return out;
}

// Pens come from script values: an offset past the 64-bit range stays at its
// end, which no layer reaches.
std::int64_t offset_pen(std::int64_t pen, std::int64_t offset) {
  std::int64_t out = 0;
  if (!__builtin_add_overflow(pen, offset, &out)) return out;
  return offset > 0 ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::int32_t turned_gradient(std::int32_t gradient, std::int32_t rotation) {
  // Rows: gradients 1-8; columns: rotations 1-3.
  static constexpr std::int32_t kTurned[8][3] = {{3, 2, 4}, {4, 1, 3}, {2, 4, 1}, {1, 3, 2},
                                                 {8, 7, 6}, {5, 8, 7}, {6, 5, 8}, {7, 6, 5}};
  if (gradient < 1 || gradient > 8) return 0;
  const std::int32_t turn = upright_if_unturned(rotation);
  return turn == 0 ? gradient : kTurned[gradient - 1][turn - 1];
}

CornerColours corner_colours(std::int32_t colour_a, std::int32_t colour_b, std::int32_t gradient,
                             std::int32_t rotation) {
  const std::uint32_t a = static_cast<std::uint32_t>(colour_a) & 0xFFFFFF;
  const std::uint32_t b = colour_b == -1 ? a : static_cast<std::uint32_t>(colour_b) & 0xFFFFFF;
  const std::uint32_t m = interpolate(a, b, 1, 2);
  switch (turned_gradient(gradient, rotation)) {
    case 1:
      return {a, a, b, b};
    case 2:
      return {b, b, a, a};
    case 3:
      return {a, b, a, b};
    case 4:
      return {b, a, b, a};
    case 5:
      return {a, m, m, b};
    case 6:
      return {m, a, b, m};
    case 7:
      return {b, m, m, a};
    case 8:
      return {m, b, a, m};
    default:
      return {a, a, a, a};
  }
}

bool copy_glyph(const GlyphCell& cell, const GlyphStyle& style, std::int64_t x, std::int64_t y,
                image::PixelImage& layer) {
  if (layer.width <= 0 || layer.height <= 0 ||
      layer.pixels.size() < std::size_t{4} * static_cast<std::size_t>(layer.width) *
                                static_cast<std::size_t>(layer.height)) {
    return false;
  }
  layer.per_pixel_alpha = 1;
  const std::int32_t size_x = clamp_glyph_size(style.size_x);
  const std::int32_t size_y = clamp_glyph_size(style.size_y);
  if (size_x < 2 || size_y < 2) return false;
  const std::int32_t rotation = upright_if_unturned(style.rotation);
  const bool turned = rotation == 1 || rotation == 3;
  const std::int64_t w = turned ? size_y : size_x;
  const std::int64_t h = turned ? size_x : size_y;
  if (x < 0 || y < 0 || x > layer.width - w || y > layer.height - h) return false;

  const CornerColours c =
      corner_colours(style.colour_a, style.colour_b, style.gradient, style.rotation);
  const bool smoothing = style.smoothing == 1;
  const bool compose = style.compose == 1;
  const std::int32_t q = std::max(100 * size_y / size_x, 1);
  const std::int32_t px = static_cast<std::int32_t>(x);
  const std::int32_t py = static_cast<std::int32_t>(y);

  for (std::int32_t i = 0; i < size_y; ++i) {
    const std::size_t r = static_cast<std::size_t>((smoothing ? 400 : 100) * i / q);
    if (r >= cell.rows()) continue;
    const std::uint32_t left = interpolate(c.top_left, c.bottom_left, i, size_y - 1);
    const std::uint32_t right = interpolate(c.top_right, c.bottom_right, i, size_y - 1);
    for (std::int32_t j = 0; j < size_x; ++j) {
      std::int32_t dx = px + j, dy = py + i;
      switch (rotation) {
        case 1:
          dx = px + size_y - 1 - i, dy = py + j;
          break;
        case 2:
          dx = px + size_x - 1 - j, dy = py + size_y - 1 - i;
          break;
        case 3:
          dx = px + i, dy = py + size_x - 1 - j;
          break;
        default:
          break;
      }
      const std::uint32_t colour = left == right ? left : interpolate(left, right, j, size_x - 1);
      if (smoothing) {
        const std::int32_t alpha = kCoverageAlpha[static_cast<std::size_t>(block_ink(cell, r, j))];
        layer.set_pixel(dx, dy,
                        compose ? compose_over(layer.pixel(dx, dy), colour, alpha)
                                : static_cast<std::uint32_t>(alpha) << 24 | colour);
      } else if (bit_inked(cell, r, j)) {
        layer.set_pixel(dx, dy, 0xFF000000u | colour);
      } else if (!compose) {
        layer.set_pixel(dx, dy, 0xFF000000u);
      }
    }
  }
  return true;
}

PenPositions edge_positions(std::int32_t edge, std::int64_t x, std::int64_t y) {
  PenPositions p;
  auto add = [&p](std::int64_t px, std::int64_t py) { p.at[p.count++] = {px, py}; };
  if (edge <= 0) {
    add(x, y);
  } else if (edge <= 10) {
    for (std::int64_t dx : {edge, 0, -edge}) {
      for (std::int64_t dy : {-edge, 0, edge}) add(offset_pen(x, dx), offset_pen(y, dy));
    }
  } else {
    const std::int64_t s = edge - 10;
    add(offset_pen(x, s), y);
    add(x, offset_pen(y, s));
    add(offset_pen(x, s), offset_pen(y, s));
  }
  return p;
}

int copy_glyph_with_edge(const GlyphCell& cell, const GlyphStyle& style, std::int32_t edge,
                         std::int64_t x, std::int64_t y, image::PixelImage& layer) {
  const PenPositions positions = edge_positions(edge, x, y);
  int copied = 0;
  for (int k = 0; k < positions.count; ++k) {
    if (copy_glyph(cell, style, positions.at[k][0], positions.at[k][1], layer)) ++copied;
  }
  return copied;
}

}  // namespace mireta::text
