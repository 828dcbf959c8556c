// Operations between layers: clipping, drawing, cross-fades and mask
// transitions, cut-outs, trimming, canvas changes, swapping and rotation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "image/layer_operations.h"
#include "image/object_node.h"
#include "image_test_support.h"

namespace mireta::image {
namespace {

// Randomises every byte, alpha included, from the seed, so two Leafs with the same seed hold
// identical pictures; per_pixel_alpha is not set here.
void fill_picture(PixelImage& p, std::int32_t w, std::int32_t h, std::uint32_t seed) {
  p.width = w;
  p.height = h;
  // Exactly sized, without the spare row: any read past the picture shows
  // up under the address sanitizer.
  p.pixels.assign(std::size_t{4} * w * h, 0);
  std::mt19937 r(seed);
  for (auto& b : p.pixels) b = static_cast<std::uint8_t>(r());
}

// As in the effects tests, the node points at this object's own layer, so a Leaf is built in place
// and never copied.
struct Leaf {
  ObjectNode node;
  Layer layer;
  Leaf(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    fill_picture(layer.image, w, h, seed);
    node.layer = &layer;
  }
  std::uint32_t at(std::int32_t x, std::int32_t y) const { return layer.image.pixel(x, y); }
};

struct ClipCase {
  std::int64_t x, y;
  ClipRect want;
};

// Each case places the 4 x 3 source at (x, y) on a 10 x 8 target. At (-1, 2) the first source
// column is cut, giving src_x 1, dst_x 0 and 3 columns; at (8, 2) only 10 - 8 = 2 columns fit. A
// placement wholly outside, even at INT64_MIN or INT64_MAX, must give an empty rectangle.
TEST(ClipRect, OverhangOnEachSideAndCornerIsCut) {
  // Left, right, top and bottom overhang in all sixteen combinations; the
  // 4 x 3 source is placed on a 10 x 8 target, or on a 3 x 2 one for both
  // sides at once.
  const ClipCase cases[] = {
      {2, 2, {0, 0, 2, 2, 4, 3}},
      {-1, 2, {1, 0, 0, 2, 3, 3}},
      {8, 2, {0, 0, 8, 2, 2, 3}},
      {2, -2, {0, 2, 2, 0, 4, 1}},
      {2, 6, {0, 0, 2, 6, 4, 2}},
      {-3, -1, {3, 1, 0, 0, 1, 2}},
      {-3, 7, {3, 0, 0, 7, 1, 1}},
      {9, -2, {0, 2, 9, 0, 1, 1}},
      {7, 7, {0, 0, 7, 7, 3, 1}},
      {10, 0, {}},
      {-4, 0, {}},
      {0, 8, {}},
      {0, -3, {}},
      {INT64_MIN, 0, {}},
      {INT64_MAX, INT64_MAX, {}},
  };
  for (const ClipCase& c : cases) {
    const ClipRect r = clip_rect(10, 8, 4, 3, c.x, c.y);
    EXPECT_EQ(r.empty(), c.want.empty()) << c.x << "," << c.y;
    // The fields of an empty rectangle are not checked.
    if (c.want.empty()) continue;
    EXPECT_EQ(r.src_x, c.want.src_x) << c.x << "," << c.y;
    EXPECT_EQ(r.src_y, c.want.src_y) << c.x << "," << c.y;
    EXPECT_EQ(r.dst_x, c.want.dst_x) << c.x << "," << c.y;
    EXPECT_EQ(r.dst_y, c.want.dst_y) << c.x << "," << c.y;
    EXPECT_EQ(r.columns, c.want.columns) << c.x << "," << c.y;
    EXPECT_EQ(r.rows, c.want.rows) << c.x << "," << c.y;
  }
  // Overhanging on all four sides at once.
  const ClipRect all = clip_rect(2, 1, 4, 3, -1, -1);
  EXPECT_EQ(all.src_x, 1);
  EXPECT_EQ(all.src_y, 1);
  EXPECT_EQ(all.columns, 2);
  EXPECT_EQ(all.rows, 1);
}

TEST(DrawOver, DrawsTheOverlapAndMarksTheDestination) {
  const PixelRoutines& pr = plain_routines();
  Leaf s(3, 3, 1), d(4, 4, 2);
  const Leaf original(4, 4, 2);
  // Wholly outside: no pixel changes, yet the flag is set.
  draw_over(pr, s.layer, d.layer, 100, -100);
  EXPECT_EQ(d.layer.image.pixels, original.layer.image.pixels);
  EXPECT_EQ(d.layer.image.per_pixel_alpha, 1);
  // Opacity 0 draws nothing and leaves the flag.
  d.layer.image.per_pixel_alpha = 0;
  s.layer.opacity = 0;
  draw_over(pr, s.layer, d.layer, 0, 0);
  EXPECT_EQ(d.layer.image.per_pixel_alpha, 0);
  EXPECT_EQ(d.layer.image.pixels, original.layer.image.pixels);
  // At (-1, 2) the source's columns 1-2 and rows 0-1 go over exactly its overlap.
  s.layer.opacity = 256;
  // The destination's columns 0-1 and rows 2-3 receive source pixel (x + 1, y - 2). The expected
  // pixel is blended with the same over_alpha routine, so this checks placement and coverage, not
  // the blend itself.
  draw_over(pr, s.layer, d.layer, -1, 2);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) {
      std::uint32_t want = original.at(x, y);
      if (x <= 1 && y >= 2) {
        const std::uint32_t top = s.at(x + 1, y - 2);
        pr.over_alpha(reinterpret_cast<std::uint8_t*>(&want),
                      reinterpret_cast<const std::uint8_t*>(&top), 4);
      }
      EXPECT_EQ(d.at(x, y), want) << x << "," << y;
    }
}

// D1 is only 3 x 2, so at offset (0, 0) the cross-fade writes only where S, D1 and the output all
// overlap. v = 255 yields D1 exactly, and v = -1 yields S exactly.
TEST(Transitions, CrossfadeAndMaskReadOnlyInsideEveryLayer) {
  const PixelRoutines& pr = plain_routines();
  Leaf s(6, 6, 1), d1(3, 2, 2), mask(2, 5, 3), out(6, 6, 4);
  const Leaf before(6, 6, 4);
  // v = 255 gives weight 256: the rows of D1 where all three overlap.
  crossfade_layers(pr, s.layer, d1.layer, out.layer, 0, 0, 255);
  EXPECT_EQ(out.at(2, 1), d1.at(2, 1));
  EXPECT_EQ(out.at(3, 1), before.at(3, 1)) << "beyond D1: untouched";
  EXPECT_EQ(out.at(0, 2), before.at(0, 2));
  crossfade_layers(pr, s.layer, d1.layer, out.layer, 0, 0, -1);
  EXPECT_EQ(out.at(1, 1), s.at(1, 1));
  // Mask transition: 0 copies S, 255 and above copy D1, inside all four.
  mask_transition(s.layer, d1.layer, mask.layer, out.layer, 1, 1, 0, 0);
  EXPECT_EQ(out.at(1, 1), s.at(0, 0));
  EXPECT_EQ(out.at(2, 2), s.at(1, 1));
  EXPECT_EQ(out.at(3, 2), before.at(3, 2)) << "beyond the mask";
  // Progress 1000 is beyond 255 and copies D1.
  mask_transition(s.layer, d1.layer, mask.layer, out.layer, 1, 1, 1000, 0);
  EXPECT_EQ(out.at(2, 2), d1.at(1, 1));
}

// transition_weights gives a weight for each mask byte value; in these expectations weight 256
// keeps S and weight 0 takes D1.
TEST(Transitions, MaskWeightsFollowProgressAndSoftness) {
  // Hard softness: a threshold on the mask byte at the progress.
  const auto hard = transition_weights(100, 256);
  EXPECT_EQ(hard[99], 0);
  EXPECT_EQ(hard[100], 256);
  // Soft: min(g (p >> 1) + g + ((m p) >> 1) - 128 p + 1, 256) with g = 256 - n.
  const auto soft = transition_weights(100, 4);
  EXPECT_EQ(soft[0], 156 * 2 + 156 + 0 - 512 + 1);
  EXPECT_EQ(soft[255], 256);
  // Script-sized softness does not overflow.
  const auto huge = transition_weights(3, INT64_MAX);
  EXPECT_LE(huge[10], 256);

  // The mask reads the blue byte: with progress 100 and hard softness, 200 gives weight 256 and
  // keeps S, while 10 gives weight 0 and takes D1.
  Leaf s(2, 1, 1), d1(2, 1, 2), mask(2, 1, 3), out(2, 1, 4);
  mask.layer.image.pixels[0] = 200;  // blue byte of pixel 0: weight 256
  mask.layer.image.pixels[4] = 10;   // pixel 1: weight 0
  mask_transition(s.layer, d1.layer, mask.layer, out.layer, 0, 0, 100, 256);
  EXPECT_EQ(out.at(0, 0), s.at(0, 0));
  EXPECT_EQ(out.at(1, 0), d1.at(1, 0));
}

TEST(CutOuts, CompareWholePixels) {
  // A and B share seed 2, so they start identical; their pixel 0 is then set equal to S's.
  Leaf s(2, 1, 1), a(2, 1, 2), b(2, 1, 2);
  a.layer.image.set_pixel(0, 0, s.at(0, 0));
  b.layer.image.set_pixel(0, 0, s.at(0, 0));
  const std::uint32_t other = b.at(1, 0);
  // Where A's pixel equals S's it is cleared to 0; where it differs it ends as S's pixel.
  cut_out_difference(s.layer, a.layer, 0, 0);
  EXPECT_EQ(a.at(0, 0), 0u);
  EXPECT_EQ(a.at(1, 0), s.at(1, 0));
  cut_out_equal(s.layer, b.layer, 0, 0);
  EXPECT_EQ(b.at(0, 0), s.at(0, 0));
  // Equal-cut keeps pixels equal to S's and clears the others; the comparison covers the rare case
  // where the random pixel already matched S.
  EXPECT_EQ(b.at(1, 0), other == s.at(1, 0) ? other : 0u);
}

// The only nonzero alphas are at (2, 1) and (4, 3), so the box is columns 2-4 and rows 1-3; alpha
// 1 counts as opaque. Per the cases, side bit 1 cuts the right, 2 the left, 4 the bottom and 8 the
// top, so 15 leaves a 3 x 3 picture starting at (2, 1).
TEST(Trim, CutsTheSelectedSidesToTheOpaqueBox) {
  RecordedMessages rec;
  auto make = [] {
    auto l = std::make_unique<Leaf>(6, 5, 9);
    // Clears every fourth byte, starting at 3, which clears each pixel's alpha.
    for (std::size_t i = 3; i < l->layer.image.pixels.size(); i += 4) l->layer.image.pixels[i] = 0;
    l->layer.image.pixels[4 * (1 * 6 + 2) + 3] = 1;  // (2, 1)
    l->layer.image.pixels[4 * (3 * 6 + 4) + 3] = 9;  // (4, 3)
    return l;
  };
  struct Case {
    std::uint32_t sides;
    std::int32_t w, h, left, top;
  };
  const Case cases[] = {{0, 6, 5, 0, 0}, {15, 3, 3, 2, 1}, {8, 6, 4, 0, 1},
                        {4, 6, 4, 0, 0}, {2, 4, 5, 2, 0},  {1, 5, 5, 0, 0}};
  for (const Case& c : cases) {
    auto l = make();
    const PixelImage original = [&] {
      PixelImage p;
      p.width = 6;
      p.height = 5;
      p.pixels = l->layer.image.pixels;
      return p;
    }();
    // With no destination the layer is trimmed in place.
    ASSERT_EQ(trim_layer(l->node, nullptr, c.sides, *rec.owned), 0);
    EXPECT_EQ(l->layer.width(), c.w) << c.sides;
    EXPECT_EQ(l->layer.height(), c.h) << c.sides;
    EXPECT_EQ(l->at(0, 0), original.pixel(c.left, c.top)) << c.sides;
  }
  // Nothing opaque: nothing changes.
  auto clear = make();
  // Pixel indexes 8 and 22 are (2, 1) and (4, 3) in the 6-wide picture, so no alpha is left.
  clear->layer.image.pixels[4 * 8 + 3] = 0;
  clear->layer.image.pixels[4 * 22 + 3] = 0;
  ASSERT_EQ(trim_layer(clear->node, nullptr, 15, *rec.owned), 0);
  EXPECT_EQ(clear->layer.width(), 6);
}

TEST(Canvas, MarginsGrowOrCropAndSetTheFlag) {
  RecordedMessages rec;
  Leaf s(4, 3, 5);
  const Leaf original(4, 3, 5);
  // Margins 10 and 10 grow the width from 4 to 24; the first margin is the left one, as original
  // column 0 lands at column 10. The new transparent margins set the flag.
  ASSERT_EQ(extend_canvas(s.node, nullptr, 10, 10, 0, 0, *rec.owned), 0);
  EXPECT_EQ(s.layer.width(), 24);
  EXPECT_EQ(s.layer.image.pixel(0, 0), kTransparentPixel);
  EXPECT_EQ(s.layer.image.pixel(23, 2), kTransparentPixel);
  EXPECT_EQ(s.layer.image.pixel(10, 1), original.at(0, 1));
  EXPECT_EQ(s.layer.image.per_pixel_alpha, 1);
  Leaf t(4, 3, 5);
  // A negative left margin of -2 crops two columns; nothing transparent is added, so the flag
  // stays 0.
  ASSERT_EQ(extend_canvas(t.node, nullptr, -2, 0, 0, 0, *rec.owned), 0);
  EXPECT_EQ(t.layer.width(), 2);
  EXPECT_EQ(t.at(0, 0), original.at(2, 0));
  EXPECT_EQ(t.layer.image.per_pixel_alpha, 0);
  EXPECT_TRUE(rec.numbers().empty());
  // A size that is not positive: the box, no numbered message.
  EXPECT_EQ(extend_canvas(t.node, nullptr, -5, 0, 0, 0, *rec.owned), -1);
  EXPECT_EQ(rec.boxes().size(), 1u);
  EXPECT_EQ(rec.quit.load(), 0);
  // Too wide, or wrapping 64 bits: the picture-size message.
  EXPECT_EQ(extend_canvas(t.node, nullptr, 9000, 0, 0, 0, *rec.owned), -1);
  EXPECT_EQ(extend_canvas(t.node, nullptr, INT64_MAX, INT64_MAX, 0, 0, *rec.owned), -1);
  EXPECT_EQ(t.layer.width(), 2);
  EXPECT_EQ(rec.numbers(), (std::vector<std::uint32_t>{100010}));
}

TEST(Swap, NamesMoveAndEachNodeKeepsItsKind) {
  ObjectNode parent;
  Leaf a(2, 2, 1), b(3, 3, 2);
  a.node.name = "a";
  b.node.name = "b";
  b.node.is_group = 1;
  insert_child(parent, a.node, 1);
  insert_child(parent, b.node, 5);
  a.layer.x = 7;
  b.layer.opacity = 3;
  // Mode 2 swaps names, order keys and list positions along with the layer's position and opacity;
  // each name hash is recomputed with the node's own group flag.
  swap_layers(a.node, b.node, 2);
  EXPECT_EQ(a.node.name, "b");
  EXPECT_EQ(a.node.order_key, 5);
  EXPECT_EQ(parent.first_child, &b.node);
  EXPECT_EQ(a.node.name_hash, node_name_hash("b", false));
  EXPECT_EQ(b.node.name_hash, node_name_hash("a", true));
  EXPECT_EQ(b.layer.x, 7);
  EXPECT_EQ(a.layer.opacity, 3);
  swap_layers(a.node, b.node, 1);
  EXPECT_EQ(a.layer.opacity, 3) << "mode 1 keeps the display settings";
  // The parent is declared first and destroyed last, so its child links are cleared to leave no
  // pointers to nodes already destroyed.
  parent.first_child = parent.last_child = nullptr;
}

// Copies the source into a fresh layer padded to pixel_buffer_size, rotates it in place or into
// `reuse`, and returns the result's size, flag and bytes.
PixelImage rotated(const PixelImage& src, std::int64_t degrees, int mode, Layer* reuse = nullptr) {
  RecordedMessages rec;
  Layer s;
  s.image.width = src.width;
  s.image.height = src.height;
  s.image.pixels = src.pixels;
  s.image.pixels.resize(pixel_buffer_size(src.width, src.height));
  ObjectNode sn, dn;
  sn.layer = &s;
  dn.layer = reuse;
  EXPECT_EQ(rotate_layer(sn, reuse != nullptr ? &dn : nullptr, degrees, mode, *rec.owned), 0);
  Layer& got = reuse != nullptr ? *reuse : s;
  PixelImage out;
  out.width = got.width();
  out.height = got.height();
  out.per_pixel_alpha = got.image.per_pixel_alpha;
  out.pixels = got.image.pixels;
  return out;
}

TEST(Rotation, QuarterTurnsAndAnOddAngle) {
  Leaf l(5, 5, 8);
  const PixelImage& src = l.layer.image;
  const PixelImage r0 = rotated(src, 0, 11), r360 = rotated(src, 360, 11);
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(r0.pixel(x, y), src.pixel(x, y));
      EXPECT_EQ(r360.pixel(x, y), src.pixel(x, y));
    }
  const PixelImage r270 = rotated(src, 270, 11), rm90 = rotated(src, -90, 11);
  const PixelImage r90 = rotated(src, 90, 11), r180 = rotated(src, 180, 11);
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(r270.pixel(x, y), rm90.pixel(x, y));
      // A quarter turn takes output (x, y) from source (4 - y, x); for example output (0, 0) comes
      // from source (4, 0).
      EXPECT_EQ(r90.pixel(x, y), src.pixel(2 - (y - 2), 2 + (x - 2)));
      EXPECT_EQ(r180.pixel(x, y), src.pixel(4 - x, 4 - y));
    }
  // Per these expectations, 90 and 45 degrees set the flag and 180 keeps it at 0.
  EXPECT_EQ(r90.per_pixel_alpha, 1);
  EXPECT_EQ(r180.per_pixel_alpha, 0);
  const PixelImage r45 = rotated(src, 45, 11);
  EXPECT_EQ(r45.pixel(0, 0), 0u);
  EXPECT_EQ(r45.pixel(0, 4), 0u);
  EXPECT_EQ(r45.pixel(2, 2), src.pixel(2, 2));
  EXPECT_EQ(r45.per_pixel_alpha, 1);
  // Fast mode into a same-size destination leaves its corners as they were.
  Leaf d(5, 5, 99);
  const std::uint32_t corner = d.at(0, 0);
  // The Leaf buffer is exactly sized, so it is padded to pixel_buffer_size before it serves as the
  // destination.
  d.layer.image.pixels.resize(pixel_buffer_size(5, 5));
  const PixelImage fast = rotated(src, 45, 12, &d.layer);
  EXPECT_EQ(fast.pixel(0, 0), corner);
  EXPECT_EQ(fast.pixel(2, 2), src.pixel(2, 2));
  // Other modes: a cleared picture.
  const PixelImage other = rotated(src, 45, 13);
  EXPECT_EQ(other.pixel(2, 2), 0u);
}

}  // namespace
}  // namespace mireta::image
