// The bilinear scaler against a direct per-pixel computation of the same
// formulas, on odd sizes, up and down, sub-rectangles and 1-pixel sources,
// with every routine set, both rounding variants and 1 or 2 workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/bilinear_rows.h"
#include "display/scalers.h"
#include "display/worker_pool.h"
#include "image/pixel_image.h"

namespace mireta::display {
namespace {

// Fills a w x h image with pseudo-random bytes from a linear congruential step, keeping bits 23 to
// 30 of each state; the same seed always gives the same image.
image::PixelImage noise(std::int32_t w, std::int32_t h, std::uint32_t seed) {
  image::PixelImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(image::pixel_buffer_size(w, h), 0);  // the spare row stays zero
  std::uint32_t s = seed;
  // Only the 4 * w * h image bytes are written, one per channel.
  for (std::size_t i = 0; i < std::size_t{4} * static_cast<std::size_t>(w) * h; ++i) {
    s = s * 1103515245u + 12345u;
    p.pixels[i] = static_cast<std::uint8_t>(s >> 23);
  }
  return p;
}

// Source position of output index j in 1/256 pixel, fraction sharpened.
std::int64_t position(std::int64_t from, std::int64_t to, std::int64_t out100, std::int64_t j) {
  // d is the output size in hundredths less one pixel, for example 700 gives 600. A one-pixel
  // output (100) would give 0, so 100 is used instead.
  const std::int64_t d = out100 - 100 != 0 ? out100 - 100 : 100;
  // f0 is the fraction of `from` converted from hundredths to 1/256: from=150 gives 50 * 256 / 100
  // = 128.
  const std::int64_t f0 = ((from % 100) * 256) / 100;
  const std::int64_t span = to - from;
  // When the output is at least the span, the step per index is scaled and f0 is added after;
  // otherwise f0 is added before scaling. Example: from=0, to=600, out100=1300 gives d=1200, and
  // j=1 gives 256 * 600 / 1200 = 128.
  const std::int64_t p = out100 >= span ? j * 256 * span / d + f0 : (f0 + j * 256) * span / d;
  // Stretches the fraction around the middle: 128 stays 128, 0 gives -160 + 128 = -32 and clamps
  // to 0, and 255 gives 158 + 128 = 286 and clamps to 255.
  const std::int64_t f = std::clamp<std::int64_t>((p % 256 - 128) * 5 / 4 + 128, 0, 255);
  // Keeps the whole-pixel part and replaces the low 8 bits with the stretched fraction.
  return (p & ~std::int64_t{255}) | f;
}

struct Rect100 {
  std::int64_t x0, y0, x1, y1, out_w100, out_h100;
};

image::PixelImage reference(const image::PixelImage& src, const Rect100& r, bool serial) {
  image::PixelImage out = noise(static_cast<std::int32_t>(r.out_w100 / 100),
                                static_cast<std::int32_t>(r.out_h100 / 100), 1);
  for (std::int32_t i = 0; i < out.height; ++i) {
    const std::int64_t py = position(r.y0, r.y1, r.out_h100, i);
    // The source row is the whole-pixel start plus the whole part of py; fy is the 0..255 weight
    // of the row below.
    const std::int64_t sy = r.y0 / 100 + (py >> 8);
    const std::int64_t fy = py & 255;
    for (std::int32_t j = 0; j < out.width; ++j) {
      const std::int64_t px = position(r.x0, r.x1, r.out_w100, j);
      const std::int64_t sx = r.x0 / 100 + (px >> 8);
      const std::int64_t fx = px & 255;
      std::uint8_t* o = out.row(i) + 4 * j;
      // Positions whose top-left sample lies outside the source give zero in every channel, which
      // is the zero margin of the reaching-outside case.
      const bool inside = sx >= 0 && sx < src.width && sy >= 0 && sy < src.height;
      for (int c = 0; c < 4; ++c) {
        if (!inside) {
          o[c] = 0;
          continue;
        }
        auto at = [&](std::int64_t dy, std::int64_t dx) -> std::int64_t {
          return src.pixels[static_cast<std::size_t>(4 * (src.width * (sy + dy) + sx + dx) + c)];
        };
        // The horizontal blend comes first; its weights sum to 256, so top and bottom carry a
        // factor of 256.
        const std::int64_t top = at(0, 0) * (256 - fx) + at(0, 1) * fx;
        const std::int64_t bottom = at(1, 0) * (256 - fx) + at(1, 1) * fx;
        // The serial variant drops the low 8 bits of each row blend before the vertical blend and
        // shifts once more at the end. The parallel variant weights the full row blends and shifts
        // each product by 16 on its own, so the two can differ by rounding.
        o[c] =
            static_cast<std::uint8_t>(serial ? ((top >> 8) * (256 - fy) + (bottom >> 8) * fy) >> 8
                                             : ((top * (256 - fy)) >> 16) + ((bottom * fy) >> 16));
      }
    }
  }
  return out;
}

// Covers the whole source from pixel 0 to the last pixel index in hundredths, with an output of dw
// x dh pixels.
Rect100 whole(std::int32_t sw, std::int32_t sh, std::int32_t dw, std::int32_t dh) {
  return {0, 0, (sw - 1) * 100, (sh - 1) * 100, dw * 100, dh * 100};
}

TEST(BilinearScaler, MatchesTheDirectFormulas) {
  struct Case {
    std::int32_t src_w, src_h;
    Rect100 rect;
  };
  const Case cases[] = {
      {1, 1, whole(1, 1, 7, 5)},                    // 1-pixel source, up
      {1, 9, whole(1, 9, 5, 3)},                    // 1 pixel wide, down
      {9, 1, whole(9, 1, 4, 6)},                    // 1 pixel high
      {7, 5, whole(7, 5, 13, 11)},                  // odd sizes, up
      {13, 11, whole(13, 11, 5, 3)},                // odd sizes, down
      {9, 7, whole(9, 7, 9, 7)},                    // same size
      {33, 17, whole(33, 17, 50, 9)},               // up across, down along
      {37, 3, whole(37, 3, 101, 2)},                // wide rows, odd tails for the packed loops
      {5, 4, whole(5, 4, 1, 1)},                    // one output pixel
      {9, 8, {150, 250, 650, 550, 1700, 900}},      // fractional sub-rectangle
      {9, 8, {-250, -120, 1050, 950, 2300, 1900}},  // reaches outside: zero margins
      {16, 12, {0, 0, 1500, 1100, 2450, 1875}},     // output size with hundredths
  };
  const BilinearRows* sets[] = {&plain_bilinear_rows(), &packed_bilinear_rows()};
  WorkerPool pool(2);
  for (const Case& c : cases) {
    const image::PixelImage src = noise(c.src_w, c.src_h, 7);
    for (const bool serial : {true, false}) {
      const image::PixelImage want = reference(src, c.rect, serial);
      for (const BilinearRows* set : sets) {
        for (WorkerPool* workers : {static_cast<WorkerPool*>(nullptr), &pool}) {
          // The target starts as noise from another seed than the reference, so any pixel the
          // scaler leaves unwritten shows up as a mismatch.
          image::PixelImage got = noise(want.width, want.height, 3);
          const Rect100& r = c.rect;
          ASSERT_TRUE(scale_bilinear_with(
              *set, got, src, r.x0, r.y0, r.x1, r.y1, r.out_w100, r.out_h100,
              serial ? BilinearVariant::kSerial : BilinearVariant::kParallel, workers));
          // Only the 4 * w * h image bytes are compared, leaving out the spare row.
          const auto n = std::size_t{4} * static_cast<std::size_t>(want.width) * want.height;
          EXPECT_TRUE(std::equal(want.pixels.begin(), want.pixels.begin() + n, got.pixels.begin()))
              << c.src_w << "x" << c.src_h << " -> " << want.width << "x" << want.height
              << " serial=" << serial << " set=" << set->name << " pool=" << (workers != nullptr);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mireta::display
