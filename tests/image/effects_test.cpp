// The picture effects on small pictures against results worked out by hand
// or by the direct formula, and the effect engine's result and flag rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "image/layer_operations.h"
#include "image/picture_effects.h"
#include "image_test_support.h"

namespace mireta::image {
namespace {

// Builds a w x h test picture whose colour and alpha bytes come from an mt19937 seeded with
// `seed`, so the same seed always rebuilds the same picture; the buffer is sized by
// pixel_buffer_size, and any bytes past 4 * w * h stay zero, since only the first 4 * w * h are
// randomised.
PixelImage picture(std::int32_t w, std::int32_t h, std::uint32_t seed, bool alpha = false) {
  PixelImage p;
  p.width = w;
  p.height = h;
  p.per_pixel_alpha = alpha ? 1 : 0;
  p.pixels.assign(pixel_buffer_size(w, h), 0);
  std::mt19937 r(seed);
  for (std::size_t i = 0; i < std::size_t{4} * w * h; ++i)
    p.pixels[i] = static_cast<std::uint8_t>(r());
  return p;
}

// An all-zero picture of the given size, used as the output buffer for an effect; per_pixel_alpha
// keeps its default.
PixelImage blank(std::int32_t w, std::int32_t h) {
  PixelImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(pixel_buffer_size(w, h), 0);
  return p;
}

// Corners are inclusive, so the right edge is width - 1; the mirror test below shows area {1, 1,
// 3, 2} giving a result 3 wide.
EffectArea whole(const PixelImage& p) {
  return {0, 0, p.width - 1, p.height - 1};
}

// The output is sized to the area, so result pixel (0, 0) is area corner (x0, y0). Each call gets
// a fresh swirl table and a generator seeded with 7, so two runs of the same effect on the same
// input give the same bytes.
PixelImage run(EffectCode code, const PixelImage& src, std::int32_t v, EffectArea a,
               std::int32_t p = 0) {
  PixelImage out = blank(a.width(), a.height());
  SwirlTable swirl;
  std::mt19937 random(7);
  run_picture_effect({code, v, p, FillKind::kNone}, src, a, out, {&swirl, &random});
  return out;
}

PixelImage run(EffectCode code, const PixelImage& src, std::int32_t v) {
  return run(code, src, v, whole(src));
}

// Compares the size and the first 4 * w * h bytes only, so buffer padding and the per_pixel_alpha
// flag are ignored.
bool same_pixels(const PixelImage& a, const PixelImage& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.data(), b.pixels.data(), std::size_t{4} * a.width * a.height) == 0;
}

struct IdentityCase {
  EffectCode code;
  std::int32_t v;
};

// Each effect, at the value meant to change nothing, must reproduce the source byte for byte; the
// odd 9 x 7 size keeps block- and row-based effects from lining up evenly.
TEST(PictureEffects, NeutralValuesLeaveEveryPixel) {
  const IdentityCase cases[] = {
      {EffectCode::kBrightness, 128}, {EffectCode::kColourShift, 0x808080},
      {EffectCode::kSaturation, 128}, {EffectCode::kMosaic, 1},
      {EffectCode::kScatter, 0},      {EffectCode::kScatter, 1},
      {EffectCode::kCopy, 0},         {EffectCode::kSwirl, 0}};
  const PixelImage src = picture(9, 7, 3);
  for (const IdentityCase& c : cases)
    EXPECT_TRUE(same_pixels(run(c.code, src, c.v), src)) << int(c.code) << " v=" << c.v;
}

// Packs bytes with blue lowest and alpha highest. Alpha is widened to 32 bits before the shift
// because a promoted int shifted by 24 would overflow for alpha 128 and above.
std::uint32_t px(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
  return b | (g << 8) | (r << 16) | (std::uint32_t{a} << 24);
}

struct ByteCase {
  EffectCode code;
  std::int32_t v;
  std::uint32_t in, out;
};

TEST(PictureEffects, PerPixelResultsAreTheFormulasBytes) {
  // Expected sepia bytes for one input pixel: blue and green are floored at 0, red is capped at
  // 255, and alpha is fixed at 0x42 to match the inputs below.
  auto sepia = [](int b, int g, int r) {
    const std::int64_t y = (117 * b + 601 * g + 306 * r) * std::int64_t{1024};
    return px(static_cast<std::uint8_t>(std::max<std::int64_t>(0, (y - 46347025) / 1048576)),
              static_cast<std::uint8_t>(std::max<std::int64_t>(0, (y - 287585) / 1048576)),
              static_cast<std::uint8_t>(std::min<std::int64_t>(255, (y + 18748416) >> 20)), 0x42);
  };
  // Brightness 100 lowers each colour byte by 28 (10 -> 0 after clamping, 30 -> 2, 200 -> 172),
  // and 200 raises each by 72 (10 -> 82, 200 -> 255). In the colour-shift case, blue 200 becomes
  // 200 - 200 = 0 and red 100 becomes 100 + (19685 >> 7) = 253.
  const ByteCase cases[] = {
      {EffectCode::kBrightness, 100, px(10, 30, 200, 7), px(0, 2, 172, 7)},
      {EffectCode::kBrightness, 200, px(10, 200, 250, 7), px(82, 255, 255, 7)},
      {EffectCode::kNegative, 0, px(0, 100, 255, 9), px(255, 155, 0, 9)},
      // Grey is the truncated mean (10 + 20 + 31) / 3 = 20.
      {EffectCode::kSaturation, 0, px(10, 20, 31, 5), px(20, 20, 20, 5)},
      // 256: every difference from grey doubled, unless a byte leaves 0..255.
      {EffectCode::kSaturation, 256, px(90, 100, 110, 5), px(80, 100, 120, 5)},
      {EffectCode::kSaturation, 256, px(50, 100, 240, 5), px(39, 96, 254, 5)},
      {EffectCode::kSepia, 0, px(0, 0, 0, 0x42), sepia(0, 0, 0)},
      {EffectCode::kSepia, 0, px(255, 255, 255, 0x42), sepia(255, 255, 255)},
      {EffectCode::kSepia, 0, px(20, 140, 230, 0x42), sepia(20, 140, 230)},
      // Colour shift: red toward 255, green kept, blue toward 0.
      {EffectCode::kColourShift, 0xFF8000, px(200, 77, 100, 1),
       px(static_cast<std::uint8_t>(200 - ((128 * 200) >> 7)), 77,
          static_cast<std::uint8_t>(100 + ((127 * 155) >> 7)), 1)},
  };
  for (const ByteCase& c : cases) {
    PixelImage src = blank(1, 1);
    src.set_pixel(0, 0, c.in);
    EXPECT_EQ(run(c.code, src, c.v).pixel(0, 0), c.out)
        << int(c.code) << " v=" << c.v << " in=" << std::hex << c.in;
  }
}

// Threshold compares a pixel's colour sum with 384: 383 turns black, 384 turns white, and alpha is
// kept. The source and output are the same picture, so the effect works in place, and area {0, 0,
// 1, 0} limits it to the top row. Threshold and fills are given no swirl table or generator.
TEST(PictureEffects, ThresholdAndFillsChangeTheAreaInPlace) {
  PixelImage p = blank(2, 2);
  p.set_pixel(0, 0, px(128, 128, 127, 3));  // sum 383 < 384
  p.set_pixel(1, 0, px(128, 128, 128, 4));
  p.set_pixel(0, 1, px(1, 2, 3, 5));
  p.set_pixel(1, 1, px(1, 2, 3, 6));
  run_picture_effect({EffectCode::kThreshold, 128, 0, FillKind::kNone}, p, {0, 0, 1, 0}, p, {});
  EXPECT_EQ(p.pixel(0, 0), px(0, 0, 0, 3));
  EXPECT_EQ(p.pixel(1, 0), px(255, 255, 255, 4));
  EXPECT_EQ(p.pixel(0, 1), px(1, 2, 3, 5)) << "outside the area";
  // Opaque colour keeps the low 24 bits of v and forces alpha to 0xFF, so 0x11223344 becomes
  // 0xFF223344.
  run_picture_effect({EffectCode::kFill, 0x11223344, 0, FillKind::kOpaqueColour}, p, {1, 1, 1, 1},
                     p, {});
  EXPECT_EQ(p.pixel(1, 1), 0xFF223344u);
  // The alpha fill writes only the low byte of v, 0x34, into alpha and keeps the colour bytes.
  run_picture_effect({EffectCode::kFill, 0x1234, 0, FillKind::kAlpha}, p, {0, 1, 1, 1}, p, {});
  EXPECT_EQ(p.pixel(0, 1), px(1, 2, 3, 0x34));
  // The colour-and-alpha fill writes all 32 bits of v.
  run_picture_effect(
      {EffectCode::kFill, static_cast<std::int32_t>(0x80010203), 0, FillKind::kColourAlpha}, p,
      {0, 0, 0, 0}, p, {});
  EXPECT_EQ(p.pixel(0, 0), 0x80010203u);
}

// The direct mean over the window of rows and columns the blur defines.
std::uint8_t window_mean(const PixelImage& p, const EffectArea& a, std::int32_t x, std::int32_t y,
                         int c, std::int32_t rx, std::int32_t ry) {
  // The window is clipped to the area rather than to the picture, so pixels near the area's edge
  // average fewer samples; the division truncates.
  int sum = 0, count = 0;
  for (std::int32_t yy = std::max(y - ry, a.y0); yy <= std::min(y + ry, a.y1); ++yy)
    for (std::int32_t xx = std::max(x - rx, a.x0); xx <= std::min(x + rx, a.x1); ++xx, ++count)
      sum += p.row(yy)[4 * xx + c];
  return static_cast<std::uint8_t>(sum / count);
}

// Checks every pixel of each running-sum blur against the direct window mean, with and without
// per-pixel alpha.
TEST(PictureEffects, RunningSumBlursEqualTheDirectSums) {
  for (const bool alpha : {false, true})
    for (const std::int32_t v : {0, 3, 40}) {
      const PixelImage src = picture(13, 11, 90 + v, alpha);
      // The area is inset from the picture's edges, so a blur that read outside the area would
      // give different sums.
      const EffectArea a{2, 1, 11, 9};
      const PixelImage direct = run(EffectCode::kBoxBlur, src, v, a);
      EXPECT_TRUE(same_pixels(run(EffectCode::kBoxBlurSums, src, v, a), direct)) << v;
      const PixelImage rows = run(EffectCode::kBlurRows, src, v, a);
      const PixelImage columns = run(EffectCode::kBlurColumns, src, v, a);
      // v = 0 still blurs, with radius 1.
      const std::int32_t r = std::max(v, 1);
      for (std::int32_t y = a.y0; y <= a.y1; ++y)
        for (std::int32_t x = a.x0; x <= a.x1; ++x)
          for (int c = 0; c < 4; ++c) {
            // Alpha is averaged only when the picture has per-pixel alpha; otherwise it must come
            // through unchanged.
            const bool averaged = c < 3 || alpha;
            const std::uint8_t kept = src.row(y)[4 * x + c];
            ASSERT_EQ(rows.row(y - a.y0)[4 * (x - a.x0) + c],
                      averaged ? window_mean(src, a, x, y, c, r, 0) : kept);
            ASSERT_EQ(columns.row(y - a.y0)[4 * (x - a.x0) + c],
                      averaged ? window_mean(src, a, x, y, c, 0, r) : kept);
          }
      // The shadows: black with the blurred alpha, summed either way.
      const PixelImage shadow = run(EffectCode::kSoftShadow, src, v, a);
      // The summed shadow is compared with the direct one only when the picture has per-pixel
      // alpha.
      if (alpha) {
        EXPECT_TRUE(same_pixels(run(EffectCode::kSoftShadowSums, src, v, a), shadow));
      }
      EXPECT_EQ(shadow.pixel(0, 0) & 0xFFFFFF, 0u);
    }
}

// The mirror area {1, 1, 3, 2} reverses its three columns within the area, so result column 0
// holds source column 3 and result column 2 holds source column 1. The flip over the whole picture
// sends row y to row 3 - y.
TEST(PictureEffects, MirrorAndFlipMoveWholePixels) {
  const PixelImage src = picture(5, 4, 11);
  const PixelImage m = run(EffectCode::kMirror, src, 0, {1, 1, 3, 2});
  EXPECT_EQ(m.width, 3);
  EXPECT_EQ(m.pixel(0, 0), src.pixel(3, 1));
  EXPECT_EQ(m.pixel(2, 1), src.pixel(1, 2));
  const PixelImage f = run(EffectCode::kFlip, src, 0);
  for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(f.pixel(2, y), src.pixel(2, 3 - y));
}

TEST(PictureEffects, MosaicBlocksAreAnchoredAtTheCentre) {
  // Width 7, size 3: grid lines at columns 0, 3, 6 (7 / 2 = 3); height 2.
  PixelImage src = blank(7, 2);
  for (std::int32_t x = 0; x < 7; ++x)
    for (std::int32_t y = 0; y < 2; ++y) src.set_pixel(x, y, px(std::uint8_t(x * 10 + y), 0, 0, 9));
  const PixelImage out = run(EffectCode::kMosaic, src, 3);
  // Rows: 2 / 2 = 1, so rows 0 and 1 are separate blocks.
  EXPECT_EQ(out.pixel(0, 0), px(10, 0, 0, 9));  // columns 0-2, row 0: (0 + 10 + 20) / 3
  // Columns 3-5 of row 1 hold 31, 41 and 51, whose mean is 41.
  EXPECT_EQ(out.pixel(4, 1), px(41, 0, 0, 9));  // columns 3-5, row 1
  EXPECT_EQ(out.pixel(6, 0), px(60, 0, 0, 9));  // the last, one column wide
}

// The permutation for 24 repeats the one for 0, so indexes wrap after 24 orders of four bytes.
TEST(PictureEffects, ScatterPermutationsAndColours) {
  EXPECT_EQ(scatter_permutation(0), (std::array<std::uint8_t, 4>{3, 2, 1, 0}));
  EXPECT_EQ(scatter_permutation(1), (std::array<std::uint8_t, 4>{2, 3, 1, 0}));
  EXPECT_EQ(scatter_permutation(23), (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(scatter_permutation(24), scatter_permutation(0));
  // Scatter only moves colours: alpha stays and each colour stays in the picture.
  const PixelImage src = picture(6, 6, 5);
  const PixelImage out = run(EffectCode::kScatter, src, 9);
  std::vector<std::uint32_t> a, b;
  for (std::int32_t y = 0; y < 6; ++y)
    for (std::int32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(out.pixel(x, y) >> 24, src.pixel(x, y) >> 24);
      a.push_back(src.pixel(x, y) & 0xFFFFFF);
      b.push_back(out.pixel(x, y) & 0xFFFFFF);
    }
  // Sorting both lists compares the colours as multisets, so the check holds wherever scatter
  // moves each colour.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

TEST(PictureEffects, WavesReadInsideTheAreaForAnyAmplitude) {
  const PixelImage src = picture(8, 6, 21);
  // Amplitude 0 copies; huge amplitudes clamp into the area instead of overflowing.
  EXPECT_TRUE(same_pixels(run(EffectCode::kWaveBoth, src, 0, whole(src), 30), src));
  // A one-column area {0, 0, 0, 5} leaves no room to shift, so any amplitude, INT32_MIN and
  // INT32_MAX included, must still produce a valid 1-wide result; the fifth argument, 7, is passed
  // as the effect's extra parameter.
  for (const std::int32_t v : {INT32_MIN, -1000, 1000, INT32_MAX})
    for (const EffectCode code :
         {EffectCode::kWaveRows, EffectCode::kWaveColumns, EffectCode::kWaveBoth}) {
      const PixelImage out = run(code, src, v, {0, 0, 0, 5}, 7);
      EXPECT_EQ(out.width, 1);
    }
  // Rows shift by trunc(10 sin(y + 30)): row 0 by 4.
  const PixelImage out = run(EffectCode::kWaveRows, src, 10, whole(src), 30);
  EXPECT_EQ(out.pixel(0, 0), src.pixel(4, 0));
}

// The table is rebuilt only when the area size differs from the size it was last built for.
// Returning to 10 x 8 after 5 x 5 builds it a third time, so only the last size is kept, and the
// rebuilt table gives the same pixels as the first.
TEST(PictureEffects, SwirlTableIsKeptPerAreaSize) {
  const PixelImage src = picture(10, 8, 4);
  SwirlTable table;
  std::mt19937 random(1);
  auto swirl = [&](EffectArea a) {
    PixelImage out = blank(a.width(), a.height());
    run_picture_effect({EffectCode::kSwirl, 900, 0, FillKind::kNone}, src, a, out,
                       {&table, &random});
    return out;
  };
  const PixelImage first = swirl(whole(src));
  EXPECT_EQ(table.builds, 1u);
  EXPECT_TRUE(same_pixels(swirl(whole(src)), first));
  EXPECT_EQ(table.builds, 1u);
  swirl({0, 0, 4, 4});
  EXPECT_EQ(table.builds, 2u);
  EXPECT_TRUE(same_pixels(swirl(whole(src)), first));
  EXPECT_EQ(table.builds, 3u);
  // The centre pixel turns by no distance: it stays.
  EXPECT_EQ(first.pixel(5, 4), src.pixel(5, 4));
}

// The node points at this object's own layer, so a copied or moved Leaf would still point at the
// original layer; every test keeps each Leaf in place.
struct Leaf {
  ObjectNode node;
  Layer layer;
  Leaf(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    layer.image = picture(w, h, seed);
    node.layer = &layer;
  }
};

struct FillFlagCase {
  FillKind kind;
  std::uint32_t v;
  EffectArea area;
  std::uint8_t flag;
};

// Each fill runs once in place and once into a destination. The flag ends at 0 only when the whole
// 4 x 4 picture receives alpha 0xFF: a partial area, alpha 0xFE, or the alpha fill with low byte
// 0xFE all give 1. The alpha fill reads only the low byte, so 0x12FF counts as 0xFF.
TEST(EffectEngine, FillsDecideTheFlagOfTheLayerThatReceivesThem) {
  const FillFlagCase cases[] = {
      {FillKind::kColourAlpha, 0xFF0000FF, {0, 0, 3, 3}, 0},
      {FillKind::kColourAlpha, 0xFF0000FF, {0, 0, 3, 1}, 1},
      {FillKind::kColourAlpha, 0xFE0000FF, {0, 0, 3, 3}, 1},
      {FillKind::kAlpha, 0x12FF, {0, 0, 3, 3}, 0},
      {FillKind::kAlpha, 0xFE, {0, 0, 3, 3}, 1},
      {FillKind::kAlpha, 0xFF, {1, 0, 3, 3}, 1},
  };
  RecordedMessages rec;
  for (const FillFlagCase& c : cases) {
    for (const bool with_dest : {false, true}) {
      Leaf s(4, 4, 1), d(2, 2, 2);
      // The flag starts at the opposite of the expected value, so a passing case shows the engine
      // set it rather than left it.
      s.layer.image.per_pixel_alpha = 1 - c.flag;
      const std::uint8_t before = s.layer.image.per_pixel_alpha;
      // With a destination, the 2 x 2 destination picture is replaced by the full 4 x 4 result,
      // and the source's flag must stay as it was.
      ASSERT_EQ(apply_effect({EffectCode::kFill, static_cast<std::int32_t>(c.v), 0, c.kind}, s.node,
                             with_dest ? &d.node : nullptr, c.area, {}, *rec.owned),
                0);
      const Layer& got = with_dest ? d.layer : s.layer;
      EXPECT_EQ(got.image.per_pixel_alpha, c.flag) << std::hex << c.v << " dest " << with_dest;
      EXPECT_EQ(got.width(), 4) << "fills keep the whole picture";
      if (with_dest) {
        EXPECT_EQ(s.layer.image.per_pixel_alpha, before);
      }
    }
  }
  // Opaque colour leaves whatever flag the result took.
  Leaf s(4, 4, 1), d(2, 2, 2);
  s.layer.image.per_pixel_alpha = 1;
  apply_effect({EffectCode::kFill, 5, 0, FillKind::kOpaqueColour}, s.node, &d.node, {0, 0, 0, 0},
               {}, *rec.owned);
  EXPECT_EQ(d.layer.image.per_pixel_alpha, 1);
}

// Copying with properties crops the source to the 3 x 2 area {1, 2, 3, 3} in the destination and
// carries over opacity, mask name and flag, leaving the source untouched. Negative with no
// destination then crops the source itself to area {2, 1, 4, 1}, which is 3 x 1.
TEST(EffectEngine, AreaResultsCropOrGoToTheDestination) {
  RecordedMessages rec;
  Leaf s(6, 5, 3), d(1, 1, 4);
  const PixelImage original = picture(6, 5, 3);
  s.layer.image.per_pixel_alpha = 1;
  d.layer.opacity = 10;
  s.layer.opacity = 99;
  s.layer.mask_name = "mask";
  ASSERT_EQ(apply_effect({EffectCode::kCopyWithProperties}, s.node, &d.node, {1, 2, 3, 3}, {},
                         *rec.owned),
            0);
  EXPECT_EQ(d.layer.width(), 3);
  EXPECT_EQ(d.layer.height(), 2);
  EXPECT_EQ(d.layer.image.pixel(0, 0), original.pixel(1, 2));
  EXPECT_EQ(d.layer.opacity, 99);
  EXPECT_EQ(d.layer.mask_name, "mask");
  EXPECT_EQ(d.layer.image.per_pixel_alpha, 1);
  ASSERT_EQ(apply_effect({EffectCode::kNegative}, s.node, nullptr, {2, 1, 4, 1}, {}, *rec.owned),
            0);
  EXPECT_EQ(s.layer.width(), 3);
  EXPECT_EQ(s.layer.height(), 1);
  // Only the colour bits are compared; alpha after negative is not asserted here.
  EXPECT_EQ(s.layer.image.pixel(0, 0) & 0xFFFFFF, ~original.pixel(2, 1) & 0xFFFFFF);
  // Neither operation may record a numbered message.
  EXPECT_TRUE(rec.numbers().empty());
}

}  // namespace
}  // namespace mireta::image
