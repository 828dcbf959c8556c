// Copies a rasterised character cell into a layer's pixels: the four-corner
// colour gradient, 4 x 4 coverage (smoothing) or one bit per pixel, overwrite
// or compose, quarter-turn rotations, and the outline and shadow copies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/pixel_image.h"
#include "text/glyph_cell.h"

namespace mireta::text {

// Drawing attributes of one character. Fields hold what scripts stored;
// out-of-range values are treated at use (sizes kept to 0-256, rotations
// other than 1-3 upright, gradients other than 0-8 solid).
struct GlyphStyle {
  std::int32_t colour_a = 0xFFFFFF;  // 0xRRGGBB
  std::int32_t colour_b = 0xFFFFFF;  // -1: the same as colour A
  std::int32_t gradient = 1;
  std::int32_t rotation = 0;
  std::int32_t size_x = 20;
  std::int32_t size_y = 20;
  std::int32_t smoothing = 1;  // 1: the cell is drawn at four times the size
  std::int32_t compose = 0;    // 1: composed over the layer's pixels
};

// Corner colours (0xRRGGBB) in the character's own coordinates.
struct CornerColours {
  std::uint32_t top_left = 0, top_right = 0, bottom_left = 0, bottom_right = 0;
  bool operator==(const CornerColours&) const = default;
};

// The gradient number that looks the same on screen once the character is
// turned by `rotation` quarter turns clockwise.
std::int32_t turned_gradient(std::int32_t gradient, std::int32_t rotation);
CornerColours corner_colours(std::int32_t colour_a, std::int32_t colour_b, std::int32_t gradient,
                             std::int32_t rotation);

// The alpha of every 4 x 4 block a smoothed copy reads, worked out once per
// cell: row r holds the blocks of cell rows r..r+3 for output columns
// 0..columns-1 (column j is the cell's column group j).
struct BlockCoverage {
  std::int32_t columns = 0;
  std::vector<std::uint8_t> alphas;  // cell.rows() rows of `columns` alphas
};
// Coverage of `cell` for a character width of `columns` (kept to 0-256).
BlockCoverage block_coverage(const GlyphCell& cell, std::int32_t columns);

// Copies the character at pen (x, y). Sets the picture's per_pixel_alpha.
// True when the character was copied; false when it was skipped whole: no
// pixels, size X or size Y below 2, or a footprint not wholly inside.
// `coverage`, when given, is block_coverage of the same cell; a smoothed copy
// reads its alphas from there instead of counting the cell's ink.
bool copy_glyph(const GlyphCell& cell, const GlyphStyle& style, std::int64_t x, std::int64_t y,
                image::PixelImage& layer, const BlockCoverage* coverage = nullptr);

struct PenPositions {
  std::array<std::array<std::int64_t, 2>, 9> at{};
  int count = 0;
};
// Where an edge draws its copies: 0 (or below) the pen only; 1-10 an outline
// of nine copies; 11 and above a shadow of three copies offset by edge - 10.
PenPositions edge_positions(std::int32_t edge, std::int64_t x, std::int64_t y);

// copy_glyph at each of the edge's positions, in order; the number copied.
int copy_glyph_with_edge(const GlyphCell& cell, const GlyphStyle& style, std::int32_t edge,
                         std::int64_t x, std::int64_t y, image::PixelImage& layer,
                         const BlockCoverage* coverage = nullptr);

}  // namespace mireta::text
