// The copy of a character cell into a layer, on hand-made cells: corner
// colours, coverage, compose, rotation, skipping at the edge, outline and
// shadow, and degenerate sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "text/glyph_copy.h"
#include "text/glyph_tables.h"

namespace mireta::text {
namespace {

// Allocates at pixel_buffer_size and then writes fill through set_pixel, so changed_pixels can
// later compare every pixel against a known value.
image::PixelImage make_layer(std::int32_t width, std::int32_t height, std::uint32_t fill) {
  image::PixelImage layer;
  layer.width = width;
  layer.height = height;
  layer.pixels.assign(image::pixel_buffer_size(width, height), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) layer.set_pixel(x, y, fill);
  }
  return layer;
}

// clear(side) leaves the cell as paper; zeroing every byte then inks every pixel, since a clear
// bit means ink.
GlyphCell inked_cell(std::int32_t side) {
  GlyphCell cell;
  cell.clear(side);
  std::fill(cell.bits.begin(), cell.bits.end(), 0x00);
  return cell;
}

// Smoothing 0, gradient 0 and colour_a 0x112233 give one flat colour and one bit per output pixel,
// which keeps expected pixels easy to write down.
GlyphStyle plain_style(std::int32_t size_x, std::int32_t size_y) {
  GlyphStyle style;
  style.size_x = size_x;
  style.size_y = size_y;
  style.smoothing = 0;
  style.gradient = 0;
  style.colour_a = 0x112233;
  return style;
}

std::vector<std::pair<std::int32_t, std::int32_t>> changed_pixels(const image::PixelImage& layer,
                                                                  std::uint32_t fill) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (std::int32_t y = 0; y < layer.height; ++y) {
    for (std::int32_t x = 0; x < layer.width; ++x) {
      if (layer.pixel(x, y) != fill) out.emplace_back(x, y);
    }
  }
  return out;
}

TEST(GlyphTables, InkCountAndCoverageAlpha) {
  // Each entry counts the zero bits of the high nibble times 256, plus those of the low nibble:
  // 0xA5 has two of each, giving 2 * 256 + 2.
  EXPECT_EQ(kInkCount[0x00], 4 * 256 + 4);
  EXPECT_EQ(kInkCount[0xFF], 0);
  EXPECT_EQ(kInkCount[0x0F], 4 * 256);
  EXPECT_EQ(kInkCount[0xF0], 4);
  EXPECT_EQ(kInkCount[0xA5], 2 * 256 + 2);
  // The alpha is 18 per inked pixel of a 4 x 4 block, capped at 255 from 15 pixels on, since 15 *
  // 18 = 270.
  EXPECT_EQ(kCoverageAlpha[0], 0);
  EXPECT_EQ(kCoverageAlpha[1], 18);
  EXPECT_EQ(kCoverageAlpha[14], 252);
  EXPECT_EQ(kCoverageAlpha[15], 255);
  EXPECT_EQ(kCoverageAlpha[16], 255);
}

TEST(GlyphCell, CellSideFollowsClampedSize) {
  // Sizes are clamped before the side is chosen: a negative size acts like 0, giving 64, and
  // anything above 256 gives the 1088 of size 256.
  EXPECT_EQ(cell_side(20), 128);
  EXPECT_EQ(cell_side(0), 64);
  EXPECT_EQ(cell_side(256), 1088);
  EXPECT_EQ(cell_side(100000), 1088);
  EXPECT_EQ(cell_side(-5), 64);
}

TEST(CornerColours, EveryGradientWithTruncatedMidpoint) {
  // Midpoints: red 0x10 -> 0x01 gives 0x10 + (-15)/2 = 0x09 (toward zero),
  // green 0x20 -> 0xF0 gives 0x88, blue 0x30 -> 0xFF gives 0x97.
  const std::int32_t a = 0x102030, b = 0x01F0FF;
  const std::uint32_t ua = 0x102030, ub = 0x01F0FF, m = 0x098897;
  // Corners run top-left, top-right, bottom-left, bottom-right. Gradient 1 puts A on top and 3
  // puts A on the left, while 5 to 8 run diagonally through the midpoint m. Gradients 9 and -1
  // fall back to flat A.
  const struct {
    std::int32_t gradient;
    CornerColours expected;
  } cases[] = {
      {0, {ua, ua, ua, ua}}, {1, {ua, ua, ub, ub}}, {2, {ub, ub, ua, ua}},  {3, {ua, ub, ua, ub}},
      {4, {ub, ua, ub, ua}}, {5, {ua, m, m, ub}},   {6, {m, ua, ub, m}},    {7, {ub, m, m, ua}},
      {8, {m, ub, ua, m}},   {9, {ua, ua, ua, ua}}, {-1, {ua, ua, ua, ua}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corner_colours(a, b, c.gradient, 0), c.expected) << "gradient " << c.gradient;
  }
  // A colour_b of -1 also gives flat colour_a, even for gradient 1.
  EXPECT_EQ(corner_colours(a, -1, 1, 0), (CornerColours{ua, ua, ua, ua}));
}

TEST(CornerColours, RotationRemapsTheGradient) {
  const struct {
    // Under rotation 1 the top-to-bottom gradient 1 becomes the left-to-right 3, and the diagonal
    // 5 becomes 8. Gradient 0 never changes, and rotations 4, 8 and -1 leave the gradient as it
    // is.
    std::int32_t gradient, rotation, expected;
  } cases[] = {
      {1, 1, 3}, {1, 2, 2}, {1, 3, 4}, {2, 1, 4}, {3, 2, 4}, {4, 3, 2}, {5, 1, 8},
      {6, 2, 8}, {7, 3, 8}, {8, 1, 7}, {0, 1, 0}, {1, 4, 1}, {5, 8, 5}, {1, -1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(turned_gradient(c.gradient, c.rotation), c.expected)
        << "gradient " << c.gradient << " rotation " << c.rotation;
  }
}

TEST(GlyphCopy, TurnedGradientStillShowsColourAAtTheScreenTop) {
  // Size 4 x 6 turned a quarter: the footprint is 6 wide and 4 tall.
  GlyphStyle style = plain_style(4, 6);
  style.rotation = 1;
  style.gradient = 1;
  style.colour_a = 0xFF0000;
  style.colour_b = 0x0000FF;
  image::PixelImage layer = make_layer(6, 4, 0);
  // The checks require colour A opaque along the whole top row and colour B along the bottom row
  // of the turned 6 x 4 footprint.
  ASSERT_TRUE(copy_glyph(inked_cell(64), style, 0, 0, layer));
  for (std::int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(layer.pixel(x, 0), 0xFFFF0000u) << x;
    EXPECT_EQ(layer.pixel(x, 3), 0xFF0000FFu) << x;
  }
  // Copying switches the layer to per-pixel alpha.
  EXPECT_EQ(layer.per_pixel_alpha, 1);
}

TEST(GlyphCopy, GradientInterpolatesAcrossTheCell) {
  // Gradient 3 (A left, B right) over 5 columns: 0, 255/4, 255/2, 3*255/4, 255.
  GlyphStyle style = plain_style(5, 2);
  style.gradient = 3;
  style.colour_a = 0x000000;
  style.colour_b = 0x0000FF;
  image::PixelImage layer = make_layer(5, 2, 0);
  ASSERT_TRUE(copy_glyph(inked_cell(64), style, 0, 0, layer));
  const std::uint32_t blues[] = {0, 63, 127, 191, 255};
  // 255 * x / 4 truncates, so column 1 is 63 and column 3 is 191 rather than rounded values.
  for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(layer.pixel(x, 1), 0xFF000000u | blues[x]) << x;
}

TEST(GlyphCopy, CoverageOfAFourByFourBlockGivesAlpha) {
  for (int inked : {0, 1, 5, 14, 15, 16}) {
    GlyphCell cell;
    cell.clear(64);
    // k % 4, k / 4 fills the 4 x 4 block row by row, so the inked count maps straight onto
    // kCoverageAlpha.
    for (int k = 0; k < inked; ++k) cell.ink(k % 4, k / 4);  // pixel (0, 0)'s block
    GlyphStyle style = plain_style(2, 2);
    style.smoothing = 1;
    // The fill's 0x7F alpha is replaced rather than blended, because compose is 0.
    image::PixelImage layer = make_layer(2, 2, 0x7F123456);
    ASSERT_TRUE(copy_glyph(cell, style, 0, 0, layer));
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::min(18 * inked, 255));
    EXPECT_EQ(layer.pixel(0, 0), alpha << 24 | 0x112233u) << inked << " inked";
    // Compose 0 writes the colour even where nothing is inked.
    EXPECT_EQ(layer.pixel(1, 0), 0x00112233u) << inked << " inked";
  }
}

TEST(GlyphCopy, StoredCoverageGivesTheSameCopyAsCountingInk) {
  // Ink that differs from row to row and column to column, so that a block
  // read from the wrong rows or columns changes some alpha; the last rows
  // are missing from the data.
  GlyphCell cell;
  cell.clear(96);
  // Cutting bits to 90 rows leaves rows 90 to 95 of the 96-side cell without data. Both paths must
  // treat those missing rows alike.
  cell.bits.resize(cell.row_bytes() * 90);
  for (std::int32_t y = 0; y < 90; ++y) {
    for (std::int32_t x = 0; x < 96; ++x) {
      if ((x * 7 + y * 3) % 5 < (x + y) % 4) cell.ink(x, y);
    }
  }
  struct Case {
    std::int32_t size_x, size_y, rotation, compose, coverage_columns;
  };
  const Case cases[] = {
      {16, 16, 0, 0, 16}, {16, 16, 0, 1, 16}, {16, 9, 0, 0, 16},
      {9, 30, 2, 1, 9},   {16, 16, 1, 0, 16}, {16, 16, 3, 1, 16},
      {24, 16, 0, 0, 24}, {16, 16, 0, 0, 8},  {16, 16, 0, 1, 40},
  };
  for (const Case& c : cases) {
    GlyphStyle style = plain_style(c.size_x, c.size_y);
    style.smoothing = 1;
    style.compose = c.compose;
    style.rotation = c.rotation;
    // Gradient 5 and a non-zero fill make colour blending and compose both visible in the compared
    // pixels.
    style.gradient = 5;
    style.colour_b = 0xF0E0D0;
    image::PixelImage counted = make_layer(40, 40, 0x80405060);
    image::PixelImage stored = make_layer(40, 40, 0x80405060);
    // block_coverage precomputes block counts for the given number of columns: 8 is narrower than
    // the glyph and 40 wider. The stored path must still match counting ink directly, pixel for
    // pixel.
    const BlockCoverage coverage = block_coverage(cell, c.coverage_columns);
    ASSERT_TRUE(copy_glyph(cell, style, 3, 2, counted));
    ASSERT_TRUE(copy_glyph(cell, style, 3, 2, stored, &coverage));
    EXPECT_EQ(stored.pixels, counted.pixels)
        << c.size_x << " x " << c.size_y << " rotation " << c.rotation << " compose " << c.compose
        << " coverage of " << c.coverage_columns;
  }
}

TEST(GlyphCopy, ComposeOverAnExistingPixel) {
  // Five inked pixels: alpha 90, s = 91. Destination alpha 128:
  // A' = 128 + 91 - 45 - 1 = 173; red 200 -> 16: 200 + (-184 * 91) / 174 = 104
  // (the quotient -96.2 truncates toward zero).
  GlyphCell cell;
  cell.clear(64);
  for (int k = 0; k < 5; ++k) cell.ink(k % 4, k / 4);
  GlyphStyle style = plain_style(2, 2);
  style.smoothing = 1;
  style.compose = 1;
  style.colour_a = 0x100000;
  // 0x80C80000 is alpha 128 with red 200; the expected 0xAD680000 is the alpha 173 and red 104
  // worked out above.
  image::PixelImage layer = make_layer(2, 2, 0x80C80000);
  ASSERT_TRUE(copy_glyph(cell, style, 0, 0, layer));
  EXPECT_EQ(layer.pixel(0, 0), 0xAD680000u);
}

TEST(GlyphCopy, OneBitPerPixelWithoutSmoothing) {
  GlyphCell cell;
  cell.clear(64);
  cell.ink(0, 0);
  for (int compose : {0, 1}) {
    GlyphStyle style = plain_style(2, 2);
    style.compose = compose;
    image::PixelImage layer = make_layer(2, 2, 0x00ABCDEF);
    ASSERT_TRUE(copy_glyph(cell, style, 0, 0, layer));
    EXPECT_EQ(layer.pixel(0, 0), 0xFF112233u) << "compose " << compose;
    // A single inked bit gives full alpha without smoothing. With compose 0 an uninked pixel
    // becomes opaque black, while compose 1 leaves the destination untouched.
    EXPECT_EQ(layer.pixel(1, 0), compose == 0 ? 0xFF000000u : 0x00ABCDEFu) << "compose " << compose;
  }
}

TEST(GlyphCopy, RotationDestinationsAndFootprint) {
  // A 3 x 2 character with one inked pixel at its own (row 0, column 0).
  GlyphCell cell;
  cell.clear(64);
  cell.ink(0, 0);
  // Rotation 1 moves the ink to the 2 x 3 footprint's top-right, 2 to the bottom-right and 3 to
  // the bottom-left. A footprint crossing the 5 x 5 layer, or starting at a negative x, is skipped
  // whole and returns false.
  const struct {
    std::int32_t rotation;
    std::int64_t x, y;
    bool copied;
    std::int32_t ink_x, ink_y;
  } cases[] = {
      {0, 1, 1, true, 1, 1},  {1, 1, 1, true, 2, 1},   {2, 1, 1, true, 3, 2},
      {3, 1, 1, true, 1, 3},  {0, 3, 0, false, 0, 0},  {1, 3, 1, true, 4, 1},
      {1, 2, 3, false, 0, 0}, {2, -1, 0, false, 0, 0}, {3, 0, 2, true, 0, 4},
      {5, 1, 1, true, 1, 1},  // rotations 4-8 draw upright
  };
  for (const auto& c : cases) {
    GlyphStyle style = plain_style(3, 2);
    style.rotation = c.rotation;
    style.compose = 1;
    image::PixelImage layer = make_layer(5, 5, 0);
    EXPECT_EQ(copy_glyph(cell, style, c.x, c.y, layer), c.copied)
        << "rotation " << c.rotation << " at " << c.x << "," << c.y;
    const auto changed = changed_pixels(layer, 0);
    if (c.copied) {
      ASSERT_EQ(changed.size(), 1u) << "rotation " << c.rotation;
      EXPECT_EQ(changed[0], std::make_pair(c.ink_x, c.ink_y)) << "rotation " << c.rotation;
    } else {
      EXPECT_TRUE(changed.empty()) << "rotation " << c.rotation;
    }
  }
}

TEST(GlyphCopy, OverwriteFillsTheWholeFootprintAndNothingElse) {
  for (std::int32_t rotation : {0, 1, 2, 3}) {
    GlyphStyle style = plain_style(4, 2);
    style.rotation = rotation;
    image::PixelImage layer = make_layer(8, 8, 0x01010101);
    ASSERT_TRUE(copy_glyph(GlyphCell{}, style, 2, 3, layer));
    // An empty cell writes no row at all.
    EXPECT_TRUE(changed_pixels(layer, 0x01010101).empty());
    // A cleared cell is all paper, yet compose 0 still writes every footprint pixel: 4 x 2
    // upright, 2 x 4 for quarter turns, starting at (2, 3).
    GlyphCell paper;
    paper.clear(64);
    ASSERT_TRUE(copy_glyph(paper, style, 2, 3, layer));
    const auto changed = changed_pixels(layer, 0x01010101);
    const std::int32_t w = (rotation % 2 == 0) ? 4 : 2, h = (rotation % 2 == 0) ? 2 : 4;
    ASSERT_EQ(changed.size(), static_cast<std::size_t>(w * h)) << "rotation " << rotation;
    for (const auto& [x, y] : changed) {
      EXPECT_TRUE(x >= 2 && x < 2 + w && y >= 3 && y < 3 + h) << x << "," << y;
    }
  }
}

TEST(GlyphEdges, PositionsOfOutlineAndShadow) {
  // Outline edge 2 gives nine pens at offsets -2, 0 and +2 on each axis, with x running from high
  // to low. Shadow edge 12 gives three pens, 2 right, 2 down and both, leaving out the pen itself.
  // Edge 0 is the pen alone.
  const PenPositions outline = edge_positions(2, 10, 20);
  const std::vector<std::array<std::int64_t, 2>> expected_outline = {
      {12, 18}, {12, 20}, {12, 22}, {10, 18}, {10, 20}, {10, 22}, {8, 18}, {8, 20}, {8, 22}};
  EXPECT_EQ(std::vector(outline.at.begin(), outline.at.begin() + outline.count), expected_outline);
  const PenPositions shadow = edge_positions(12, 10, 20);
  const std::vector<std::array<std::int64_t, 2>> expected_shadow = {{12, 20}, {10, 22}, {12, 22}};
  EXPECT_EQ(std::vector(shadow.at.begin(), shadow.at.begin() + shadow.count), expected_shadow);
  EXPECT_EQ(edge_positions(0, 10, 20).count, 1);
}

TEST(GlyphEdges, OutlineAndShadowCopiesOnALayer) {
  GlyphCell cell;
  cell.clear(64);
  cell.ink(0, 0);
  GlyphStyle style = plain_style(2, 2);
  style.compose = 1;
  const struct {
    std::int32_t edge;
    int copies;
    std::set<std::pair<std::int32_t, std::int32_t>> inked;
  } cases[] = {
      {0, 1, {{5, 5}}},
      {2, 9, {{3, 3}, {3, 5}, {3, 7}, {5, 3}, {5, 5}, {5, 7}, {7, 3}, {7, 5}, {7, 7}}},
      {12, 3, {{7, 5}, {5, 7}, {7, 7}}},
  };
  for (const auto& c : cases) {
    image::PixelImage layer = make_layer(12, 12, 0);
    // The return value counts copies made, one per pen that fits, so the inked set is the ink at
    // (0, 0) moved to each pen.
    EXPECT_EQ(copy_glyph_with_edge(cell, style, c.edge, 5, 5, layer), c.copies) << c.edge;
    const auto changed = changed_pixels(layer, 0);
    EXPECT_EQ(std::set(changed.begin(), changed.end()), c.inked) << "edge " << c.edge;
  }
  // An outline copy that would cross the layer's edge is skipped alone.
  image::PixelImage small = make_layer(6, 6, 0);
  // Pen (1, 3) with edge 2 tries x -1, 1 and 3 against y 1, 3 and 5. With a 2 x 2 footprint in a 6
  // x 6 layer, x -1 and y 5 do not fit, leaving 2 * 2 = 4 copies.
  EXPECT_EQ(copy_glyph_with_edge(cell, style, 2, 1, 3, small), 4);
}

TEST(GlyphEdges, PensAtTheEndsOfTheRangeAreSkipped) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const PenPositions outline = edge_positions(5, kMin, kMax);
  EXPECT_EQ(outline.at[0], (std::array<std::int64_t, 2>{kMin + 5, kMax - 5}));
  // Offsets saturate instead of wrapping: at[8] would need kMin - 5 and kMax + 5 and gets kMin and
  // kMax, just as the huge shadow offset stops at kMax.
  EXPECT_EQ(outline.at[8], (std::array<std::int64_t, 2>{kMin, kMax}));
  const PenPositions shadow = edge_positions(std::numeric_limits<std::int32_t>::max(), kMax, 0);
  EXPECT_EQ(shadow.at[2][0], kMax);

  GlyphCell cell;
  cell.clear(64);
  const struct {
    std::int64_t x, y;
  } pens[] = {{kMax, 0}, {0, kMax}, {kMax - 1, kMax - 1}, {kMin, 0}, {0, kMin}};
  for (const auto& pen : pens) {
    image::PixelImage layer = make_layer(8, 8, 0);
    // No 4 x 4 footprint fits at these pens, so every edge style makes 0 copies and the layer
    // stays unchanged.
    for (std::int32_t edge : {0, 3, 13}) {
      EXPECT_EQ(copy_glyph_with_edge(cell, plain_style(4, 4), edge, pen.x, pen.y, layer), 0)
          << pen.x << "," << pen.y << " edge " << edge;
    }
    EXPECT_TRUE(changed_pixels(layer, 0).empty());
  }
}

TEST(GlyphCopy, DegenerateSizesStayInsideTheLayer) {
  const GlyphCell cell = inked_cell(cell_side(256));
  const struct {
    std::int32_t size_x, size_y;
    bool copied;
  } cases[] = {
      {0, 0, false},  {1, 5, false},  {5, 1, false},  {-3, 4, false}, {256, 2, true},
      {256, 3, true}, {256, 5, true}, {300, 5, true}, {2, 256, true}, {256, 256, true},
  };
  for (int smoothing : {0, 1}) {
    // A side of 1 or less on either axis copies nothing. A size of 300 is clamped by
    // clamp_glyph_size, so its footprint still fits the 260-pixel layer from (1, 1).
    for (const auto& c : cases) {
      GlyphStyle style = plain_style(c.size_x, c.size_y);
      style.smoothing = smoothing;
      image::PixelImage layer = make_layer(260, 260, 0x01010101);
      EXPECT_EQ(copy_glyph(cell, style, 1, 1, layer), c.copied)
          << c.size_x << "x" << c.size_y << " smoothing " << smoothing;
      const std::int32_t w = clamp_glyph_size(c.size_x), h = clamp_glyph_size(c.size_y);
      // Any pixel written outside the clamped footprint at (1, 1) fails at once, for both
      // smoothing modes.
      for (const auto& [x, y] : changed_pixels(layer, 0x01010101)) {
        ASSERT_TRUE(x >= 1 && x < 1 + w && y >= 1 && y < 1 + h)
            << c.size_x << "x" << c.size_y << " wrote " << x << "," << y;
      }
    }
  }
  // Without pixels nothing is touched.
  image::PixelImage empty;
  empty.pixels.clear();
  // With no pixel buffer, copy_glyph reports false rather than writing anywhere.
  EXPECT_FALSE(copy_glyph(cell, plain_style(4, 4), 0, 0, empty));
}

TEST(GlyphCopy, SmoothingBlockEndingPastTheBitmapCountsOnlyItsRows) {
  // 256 x 5 smoothing: rows i = 0..2 sample bitmap rows 0, 400, 800; row 3
  // would start at 1200, past the 1088-row cell, and is not written.
  GlyphStyle style = plain_style(256, 5);
  style.smoothing = 1;
  image::PixelImage layer = make_layer(256, 5, 0x01010101);
  ASSERT_TRUE(copy_glyph(inked_cell(cell_side(256)), style, 0, 0, layer));
  EXPECT_EQ(layer.pixel(0, 2), 0xFF112233u);
  EXPECT_EQ(layer.pixel(0, 3), 0x01010101u);
  // A cell whose data ends inside the last block: 8 x 8 samples rows 28..31
  // for its last row, and only 28..30 exist.
  GlyphCell short_cell = inked_cell(32);
  short_cell.bits.resize(31 * short_cell.row_bytes());
  GlyphStyle small = plain_style(8, 8);
  small.smoothing = 1;
  image::PixelImage out = make_layer(8, 8, 0);
  ASSERT_TRUE(copy_glyph(short_cell, small, 0, 0, out));
  // Row 6 samples cell rows 24 to 27, all present, so all 16 pixels give 255. Row 7 has only 3
  // rows of 4 columns, and 12 * 18 = 216.
  EXPECT_EQ(out.pixel(0, 6) >> 24, 255u);
  EXPECT_EQ(out.pixel(0, 7) >> 24, 216u);  // 12 inked pixels
}

}  // namespace
}  // namespace mireta::text
