/*
 * Turns a 1-bit glyph cell into coloured pixels of a layer. corner_colours picks four corner
 * colours for the gradient, remapped for the quarter turn, and copy_glyph interpolates them down
 * each row's edges and then across the row. Smoothed copies take each pixel's alpha from a 4 x 4
 * block of the four-times-sized cell: either precomputed once by block_coverage or counted per row
 * by block_alphas. Unsmoothed copies read one bit per pixel. Pixels are overwritten or composed
 * over the layer, and edge_positions with copy_glyph_with_edge repeats the copy at offset pens for
 * outlines and shadows.
 */
#include "text/glyph_copy.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/glyph_tables.h"

namespace mireta::text {
namespace {

// Any rotation outside 1-3, negative or large, counts as upright (0).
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
  // Only the three colour channels (shifts 0, 8, 16) are mixed, so the top byte of the result is
  // always 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::int32_t f = channel(from, shift);
    // Example: from 0x000000 to 0xFF0000 with num 1 and den 2, red becomes 255 / 2 = 127; falling
    // channels give negative products that integer division also truncates toward zero.
    const std::int32_t v = f + (channel(to, shift) - f) * num / den;
    out |= static_cast<std::uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

// Alpha of every 4 x 4 block of the cell rows r..r+3 across `columns`
// output columns: column j reads column group j of the cell. Rows past the
// data and bytes past a row count as paper.
void block_alphas(const GlyphCell& cell, std::size_t r, std::int32_t columns,
                  std::uint8_t* alphas) {
  const std::size_t row_bytes = cell.row_bytes();
  // Near the bottom, or in a cell holding fewer than side rows, fewer than four rows are summed,
  // so the missing rows count as paper.
  const std::size_t end = std::min(cell.rows(), r + 4);
  // Each cell byte yields two output columns, so ceil(columns / 2) bytes are read, and the
  // caller's buffer must hold twice that; for 5 columns that is 3 bytes and 6 alphas.
  const std::size_t used_bytes = (static_cast<std::size_t>(columns) + 1) / 2;
  const std::size_t bytes = std::min(row_bytes, used_bytes);
  const std::uint8_t* first = cell.bits.data() + r * row_bytes;
  for (std::size_t byte = 0; byte < bytes; ++byte) {
    std::int32_t count = 0;
    const std::uint8_t* at = first + byte;
    // Stepping by row_bytes walks one byte column down the rows, summing the table values.
    for (std::size_t row = r; row < end; ++row, at += row_bytes) count += kInkCount[*at];
    // The summed value carries the even output column's count above bit 8 and the odd column's in
    // the low byte; each indexes kCoverageAlpha.
    alphas[2 * byte] = kCoverageAlpha[static_cast<std::size_t>(count >> 8)];
    alphas[2 * byte + 1] = kCoverageAlpha[static_cast<std::size_t>(count & 0xFF)];
  }
  // Columns past the cell's row width get alpha 0.
  std::fill(alphas + 2 * bytes, alphas + 2 * used_bytes, std::uint8_t{0});
}

// floor(2^32 / d) + 1 for d = 1-256: (n * table[d]) >> 32 is n / d for every
// n below 2^16, as the error n / 2^32 stays under the 1 / d that separates
// n / d from the next integer. Composing divides by the new alpha + 1 this way.
constexpr std::array<std::uint64_t, 257> kReciprocal = [] {
  std::array<std::uint64_t, 257> table{};
  // Index 0 stays 0 and is never read, since compose_over indexes a2 + 1 with a2 masked to 0-255.
  for (std::uint64_t d = 1; d <= 256; ++d) table[d] = (std::uint64_t{1} << 32) / d + 1;
  return table;
}();

std::uint32_t compose_over(std::uint32_t dest, std::uint32_t colour, std::int32_t alpha) {
  // s runs 1-256, so alpha 255 weighs the colour fully in 256ths.
  const std::int32_t s = alpha + 1;
  const std::int32_t ad = static_cast<std::int32_t>(dest >> 24);
  // Example: dest alpha 0 with alpha 127 gives s 128 and a2 127; dest alpha 255 gives 255 + 128 -
  // 127 - 1 = 255, staying opaque.
  const std::int32_t a2 = (ad + s - ad * s / 256 - 1) & 0xFF;
  const std::uint64_t reciprocal = kReciprocal[static_cast<std::size_t>(a2 + 1)];
  const auto mix = [&](int shift) {
    const std::int32_t cd = channel(dest, shift);
    // Each channel moves toward the colour by (colour - dest) x s / (a2 + 1), divided on the
    // magnitude so negatives truncate toward zero; |n| is at most 255 x 256, under 2^16 as the
    // table requires. With a clear dest, s equals a2 + 1 and the channel becomes the colour
    // exactly.
    const std::int32_t n = (channel(colour, shift) - cd) * s;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    const auto q = static_cast<std::int32_t>((magnitude * reciprocal) >> 32);
    return static_cast<std::uint32_t>((cd + (n < 0 ? -q : q)) & 0xFF) << shift;
  };
  return static_cast<std::uint32_t>(a2) << 24 | mix(16) | mix(8) | mix(0);
}

// Pens come from script values: an offset past the 64-bit range stays at its
// end, which no layer reaches.
std::int64_t offset_pen(std::int64_t pen, std::int64_t offset) {
  std::int64_t out = 0;
  // __builtin_add_overflow reports overflow instead of wrapping; the pen then pins to the end the
  // offset points at.
  if (!__builtin_add_overflow(pen, offset, &out)) return out;
  return offset > 0 ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::int32_t turned_gradient(std::int32_t gradient, std::int32_t rotation) {
  // Rows: gradients 1-8; columns: rotations 1-3.
  static constexpr std::int32_t kTurned[8][3] = {{3, 2, 4}, {4, 1, 3}, {2, 4, 1}, {1, 3, 2},
                                                 {8, 7, 6}, {5, 8, 7}, {6, 5, 8}, {7, 6, 5}};
  // Gradients outside 1-8, 0 included, map to 0, which corner_colours draws as solid colour A.
  if (gradient < 1 || gradient > 8) return 0;
  const std::int32_t turn = upright_if_unturned(rotation);
  // Example: gradient 1 turned by rotation 1 becomes 3.
  return turn == 0 ? gradient : kTurned[gradient - 1][turn - 1];
}

CornerColours corner_colours(std::int32_t colour_a, std::int32_t colour_b, std::int32_t gradient,
                             std::int32_t rotation) {
  // Only the low 24 bits are kept, dropping any higher bits of the script value; colour B of -1
  // copies A.
  const std::uint32_t a = static_cast<std::uint32_t>(colour_a) & 0xFFFFFF;
  const std::uint32_t b = colour_b == -1 ? a : static_cast<std::uint32_t>(colour_b) & 0xFFFFFF;
  // m is the per-channel midpoint, used by gradients 5-8 for the two corners off the diagonal.
  const std::uint32_t m = interpolate(a, b, 1, 2);
  // Corner order is top-left, top-right, bottom-left, bottom-right: gradients 1-2 split top from
  // bottom, 3-4 left from right.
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

BlockCoverage block_coverage(const GlyphCell& cell, std::int32_t columns) {
  BlockCoverage coverage;
  coverage.columns = clamp_glyph_size(columns);
  if (coverage.columns == 0) return coverage;
  const std::size_t width = static_cast<std::size_t>(coverage.columns);
  const std::size_t rows = cell.rows();
  const std::size_t row_bytes = cell.row_bytes();
  // The same byte count as block_alphas: ceil(width / 2), capped at the row width.
  const std::size_t bytes = std::min(row_bytes, (width + 1) / 2);
  // One output row per cell row; columns past the cell's width stay 0.
  coverage.alphas.assign(rows * width, 0);
  // Ink counts of the window of cell rows r..r+3 (rows past the data add
  // nothing), slid down one row at a time.
  std::array<std::int32_t, kMaxGlyphSize / 2 + 1> window{};
  const auto add_row = [&](std::size_t row, std::int32_t sign) {
    const std::uint8_t* bits = cell.bits.data() + row * row_bytes;
    for (std::size_t byte = 0; byte < bytes; ++byte) window[byte] += sign * kInkCount[bits[byte]];
  };
  // Primes the window with rows 0-3, or fewer when the cell is shorter.
  for (std::size_t row = 0; row < std::min<std::size_t>(rows, 4); ++row) add_row(row, 1);
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* out = coverage.alphas.data() + r * width;
    for (std::size_t byte = 0; byte < bytes; ++byte) {
      out[2 * byte] = kCoverageAlpha[static_cast<std::size_t>(window[byte] >> 8)];
      // An odd width has no column for the last byte's low count.
      if (2 * byte + 1 < width) {
        out[2 * byte + 1] = kCoverageAlpha[static_cast<std::size_t>(window[byte] & 0xFF)];
      }
    }
    // Sliding drops row r and adds row r + 4, so the next output row sums r+1..r+4, giving the
    // same alphas block_alphas counts afresh.
    add_row(r, -1);
    if (r + 4 < rows) add_row(r + 4, 1);
  }
  return coverage;
}

bool copy_glyph(const GlyphCell& cell, const GlyphStyle& style, std::int64_t x, std::int64_t y,
                image::PixelImage& layer, const BlockCoverage* coverage) {
  // Pixels take 4 bytes each; a buffer shorter than width x height x 4 is refused whole.
  if (layer.width <= 0 || layer.height <= 0 ||
      layer.pixels.size() < std::size_t{4} * static_cast<std::size_t>(layer.width) *
                                static_cast<std::size_t>(layer.height)) {
    return false;
  }
  // Set before the size and bounds checks, so a copy skipped for those reasons still marks the
  // layer.
  layer.per_pixel_alpha = 1;
  const std::int32_t size_x = clamp_glyph_size(style.size_x);
  const std::int32_t size_y = clamp_glyph_size(style.size_y);
  if (size_x < 2 || size_y < 2) return false;
  const std::int32_t rotation = upright_if_unturned(style.rotation);
  const bool turned = rotation == 1 || rotation == 3;
  // Quarter turns 1 and 3 swap the footprint: size Y wide by size X high on the layer.
  const std::int64_t w = turned ? size_y : size_x;
  const std::int64_t h = turned ? size_x : size_y;
  // Checked in 64 bits against the turned footprint, so every pixel written below lies inside the
  // layer.
  if (x < 0 || y < 0 || x > layer.width - w || y > layer.height - h) return false;

  const CornerColours c =
      corner_colours(style.colour_a, style.colour_b, style.gradient, style.rotation);
  const bool smoothing = style.smoothing == 1;
  const bool compose = style.compose == 1;
  // Vertical stretch in hundredths; max with 1 keeps it nonzero when 100 x size Y is below size X
  // (2 by 256 gives 0).
  const std::int32_t q = std::max(100 * size_y / size_x, 1);
  const std::int32_t px = static_cast<std::int32_t>(x);
  const std::int32_t py = static_cast<std::int32_t>(y);

  // Output pixel (j, i) of the upright character lands at origin + i * row_step
  // + j * column_step pixels; the quarter turns only change the two steps.
  const std::ptrdiff_t width = layer.width;
  std::ptrdiff_t origin = 0, row_step = 0, column_step = 0;
  // Example, rotation 1: output row 0 runs down the layer column px + size_y - 1, and each later
  // row steps one column left.
  switch (rotation) {
    case 1:
      origin = py * width + px + size_y - 1, row_step = -1, column_step = width;
      break;
    case 2:
      origin = (py + size_y - 1) * width + px + size_x - 1, row_step = -width, column_step = -1;
      break;
    case 3:
      origin = (py + size_x - 1) * width + px, row_step = 1, column_step = -width;
      break;
    default:
      origin = py * width + px, row_step = width, column_step = 1;
      break;
  }
  std::uint8_t* const pixels = layer.pixels.data();
  // memcpy moves the 32-bit pixel in host byte order with no alignment demand; alpha is the
  // value's top byte.
  const auto load = [pixels](std::ptrdiff_t at) {
    std::uint32_t v;
    std::memcpy(&v, pixels + 4 * at, 4);
    return v;
  };
  const auto store = [pixels](std::ptrdiff_t at, std::uint32_t v) {
    std::memcpy(pixels + 4 * at, &v, 4);
  };

  const std::size_t rows = cell.rows();
  const std::size_t row_bytes = cell.row_bytes();
  std::array<std::uint8_t, kMaxGlyphSize + 1> alphas{};
  const std::size_t coverage_columns =
      coverage != nullptr ? static_cast<std::size_t>(coverage->columns) : 0;
  // Precomputed coverage is used only with at least size X columns; otherwise, and for rows past
  // it, alphas are counted live.
  const std::size_t coverage_rows =
      coverage_columns >= static_cast<std::size_t>(size_x) && coverage_columns > 0
          ? coverage->alphas.size() / coverage_columns
          : 0;
  std::array<std::uint32_t, kMaxGlyphSize> colours{};
  for (std::int32_t i = 0; i < size_y; ++i) {
    // Example: 20 by 40, q 200; output row 10 reads cell row 100 x 10 / 200 = 5, or 20 when
    // smoothed.
    const std::size_t r = static_cast<std::size_t>((smoothing ? 400 : 100) * i / q);
    // Output rows mapping past the cell's data are left untouched.
    if (r >= rows) continue;
    // The denominator size_y - 1 is at least 1, as size Y is at least 2.
    const std::uint32_t left = interpolate(c.top_left, c.bottom_left, i, size_y - 1);
    const std::uint32_t right = interpolate(c.top_right, c.bottom_right, i, size_y - 1);
    // Equal edge colours skip the per-column interpolation.
    const bool flat = left == right;
    if (!flat) {
      for (std::int32_t j = 0; j < size_x; ++j) {
        colours[static_cast<std::size_t>(j)] = interpolate(left, right, j, size_x - 1);
      }
    }
    const auto colour_at = [&](std::int32_t j) {
      return flat ? left : colours[static_cast<std::size_t>(j)];
    };
    const std::ptrdiff_t row_origin = origin + i * row_step;
    if (smoothing) {
      const std::uint8_t* row_alphas = alphas.data();
      if (r < coverage_rows) {
        row_alphas = coverage->alphas.data() + r * coverage_columns;
      } else {
        block_alphas(cell, r, size_x, alphas.data());
      }
      std::ptrdiff_t at = row_origin;
      for (std::int32_t j = 0; j < size_x; ++j, at += column_step) {
        const std::int32_t alpha = row_alphas[static_cast<std::size_t>(j)];
        const std::uint32_t colour = colour_at(j);
        // Overwrite stores alpha and colour as they are, alpha 0 included.
        if (!compose) {
          store(at, static_cast<std::uint32_t>(alpha) << 24 | colour);
        } else if (alpha == 255) {
          store(at, 0xFF000000u | colour);  // what compose_over gives for full coverage
        } else {
          // No coverage leaves an opaque pixel as it is and turns a clear one
          // into the colour, still clear.
          const std::uint32_t dest = load(at);
          const std::uint32_t dest_alpha = dest >> 24;
          // With alpha 0, s is 1 and a2 equals the dest alpha, so a channel moves by (colour -
          // dest) / (dest alpha + 1): dest alpha 127 and a difference of 255 move it by 1.
          if (alpha != 0 || (dest_alpha != 0 && dest_alpha != 255)) {
            store(at, compose_over(dest, colour, alpha));
          } else if (dest_alpha == 0) {
            store(at, colour);
          }
        }
      }
    } else {
      const std::uint8_t* bits = cell.bits.data() + r * row_bytes;
      // Columns past the cell's row width count as paper.
      const std::int32_t in_row = static_cast<std::int32_t>(
          std::min<std::size_t>(static_cast<std::size_t>(size_x), row_bytes * 8));
      std::ptrdiff_t at = row_origin;
      for (std::int32_t j = 0; j < size_x; ++j, at += column_step) {
        const bool inked = j < in_row && (bits[j / 8] & (0x80u >> (j % 8))) == 0;
        if (inked) {
          store(at, 0xFF000000u | colour_at(j));
        } else if (!compose) {
          // Overwrite paints paper opaque black (colour 0, alpha 255); compose leaves it alone.
          store(at, 0xFF000000u);
        }
      }
    }
  }
  return true;
}

PenPositions edge_positions(std::int32_t edge, std::int64_t x, std::int64_t y) {
  PenPositions p;
  // count stays within the nine slots, as no branch adds more than nine.
  auto add = [&p](std::int64_t px, std::int64_t py) { p.at[p.count++] = {px, py}; };
  if (edge <= 0) {
    add(x, y);
  } else if (edge <= 10) {
    // x offsets run +edge, 0, -edge and y offsets -edge, 0, +edge, so the fifth copy sits on the
    // pen.
    for (std::int64_t dx : {edge, 0, -edge}) {
      for (std::int64_t dy : {-edge, 0, edge}) add(offset_pen(x, dx), offset_pen(y, dy));
    }
  } else {
    // Example: edge 13 offsets 3 pixels right, down and diagonally; the pen itself gets no copy.
    const std::int64_t s = edge - 10;
    add(offset_pen(x, s), y);
    add(x, offset_pen(y, s));
    add(offset_pen(x, s), offset_pen(y, s));
  }
  return p;
}

int copy_glyph_with_edge(const GlyphCell& cell, const GlyphStyle& style, std::int32_t edge,
                         std::int64_t x, std::int64_t y, image::PixelImage& layer,
                         const BlockCoverage* coverage) {
  const PenPositions positions = edge_positions(edge, x, y);
  int copied = 0;
  // Each position is checked on its own, so an outline near a layer border can copy fewer than
  // nine.
  for (int k = 0; k < positions.count; ++k) {
    if (copy_glyph(cell, style, positions.at[k][0], positions.at[k][1], layer, coverage)) ++copied;
  }
  return copied;
}

}  // namespace mireta::text
