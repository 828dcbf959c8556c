/*
 * Table checks of the presentation geometry helpers and of the nearest and bilinear scalers.
 * compute_output_size, output_offset and fit_client take plain Size values and are compared with
 * expected sizes. The scalers write into PixelImage buffers built here, with or without a
 * WorkerPool. Most source pictures store x + 1000 * y in each pixel, so a result can be compared
 * with the source pixel it should come from.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/presentation_geometry.h"
#include "display/scalers.h"
#include "display/worker_pool.h"

namespace mireta::display {
namespace {

TEST(OutputSize, Table) {
  struct Case {
    Size game, view;
    int mode;
    bool maximised;
    Size desktop, out;
  };
  const Size big{4000, 4000};
  // The rows show mode 1 fitting the game aspect inside the view (800x600 in 1920x1080 ->
  // 1440x1080), mode 2 covering the view (1920x1440, taller than it), mode 3 filling the view, and
  // mode 0 keeping the game size unless maximised. A 2000x1500 game against a 1024x768 desktop
  // comes out at 512x384 in mode 0. A zero game side gives the view size.
  const Case cases[] = {
      {{800, 600}, {1920, 1080}, 1, false, big, {1440, 1080}},
      {{800, 600}, {1920, 1080}, 2, false, big, {1920, 1440}},
      {{800, 600}, {1920, 1080}, 3, false, big, {1920, 1080}},
      {{800, 600}, {1920, 1080}, 0, false, big, {800, 600}},
      {{800, 600}, {1920, 1080}, 0, true, big, {1440, 1080}},  // maximised fits
      {{800, 600}, {1000, 1000}, 1, false, big, {1000, 750}},
      {{2000, 1500}, {1920, 1080}, 0, false, {1024, 768}, {512, 384}},
      {{800, 600}, {1920, 1080}, 2, false, {1024, 768}, {1920, 1440}},  // cover is not capped
      {{0, 600}, {1920, 1080}, 1, false, big, {1920, 1080}},
      {{800, 0}, {1920, 1080}, 2, false, big, {1920, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_output_size(c.game, c.view, c.mode, c.maximised, c.desktop), c.out)
        << c.mode << " " << c.game.w << "x" << c.game.h;
  }
  // The output is centred in the view: (1080 - 1440) / 2 = -180, and (1920 - 1441) / 2 = 239.5 is
  // truncated to 239.
  EXPECT_EQ(output_offset({1920, 1080}, {1920, 1440}), (Point{0, -180}));
  EXPECT_EQ(output_offset({1920, 1080}, {1441, 1080}), (Point{239, 0}));
}

// The requested 1000x600 is bound by its height (800x600), and 800x900 by its width (800x600).
// 3000x3000 is capped by the third size to 1440x1080. With a zero game height, 500x300 gives
// 300x300.
TEST(ClientFit, KeepsTheGameAspect) {
  EXPECT_EQ(fit_client({800, 600}, {1000, 600}, {1920, 1080}), (Size{800, 600}));
  EXPECT_EQ(fit_client({800, 600}, {800, 900}, {1920, 1080}), (Size{800, 600}));
  EXPECT_EQ(fit_client({800, 600}, {3000, 3000}, {1920, 1080}), (Size{1440, 1080}));
  EXPECT_EQ(fit_client({800, 0}, {500, 300}, {1920, 1080}), (Size{300, 300}));
}

image::PixelImage picture(std::int32_t w, std::int32_t h) {
  image::PixelImage p;
  p.width = w;
  p.height = h;
  // Zero-filled, sized by pixel_buffer_size rather than by 4 * w * h.
  p.pixels.assign(image::pixel_buffer_size(w, h), 0);
  return p;
}

image::PixelImage columns(std::int32_t w, std::int32_t h) {
  image::PixelImage p = picture(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      p.set_pixel(x, y, static_cast<std::uint32_t>(x + 1000 * y));
  return p;
}

TEST(ScaleNearest, DoublesAndHalvesColumns) {
  const image::PixelImage src = columns(640, 2);
  image::PixelImage up = picture(1280, 2);
  // The source rectangle is given by inclusive corners (0,0)-(639,1). Doubling the width makes
  // output column j read source column j / 2, so row 1 holds 1000 + j / 2.
  ASSERT_TRUE(scale_nearest(up, src, 0, 0, 639, 1, nullptr));
  for (std::int32_t j = 0; j < 1280; ++j) ASSERT_EQ(up.pixel(j, 1), 1000u + j / 2) << j;
  const image::PixelImage wide = columns(1280, 1);
  image::PixelImage down = picture(640, 1);
  WorkerPool pool(2);
  // Halving with two workers: output column j reads source column 2j.
  ASSERT_TRUE(scale_nearest(down, wide, 0, 0, 1279, 0, &pool));
  for (std::int32_t j = 0; j < 640; ++j)
    ASSERT_EQ(down.pixel(j, 0), static_cast<std::uint32_t>(2 * j));
}

TEST(ScaleNearest, SourceOutsideIsZeroed) {
  const image::PixelImage src = columns(4, 4);
  image::PixelImage out = picture(4, 4);
  out.set_pixel(0, 0, 0xFFFFFFFFu);
  // The 4x4 source rectangle (-2,2)-(1,5) is shifted two columns left and two rows down. Columns
  // before 0 and rows after 3 read as 0, which also overwrites the preset white pixel at (0,0).
  // Output (2,0) is source column 0 of row 2, which holds 2000.
  ASSERT_TRUE(scale_nearest(out, src, -2, 2, 1, 5, nullptr));
  EXPECT_EQ(out.pixel(0, 0), 0u);     // column -2
  EXPECT_EQ(out.pixel(2, 0), 2000u);  // column 0 of row 2
  EXPECT_EQ(out.pixel(3, 3), 0u);     // row 5 is past the end
  // An empty source makes the scaler report failure.
  EXPECT_FALSE(scale_nearest(out, picture(0, 0), 0, 0, 1, 1, nullptr));
}

// Enlarged rows repeat the row above; with any number of workers (chunks
// that start on a repeated row) every pixel is still its source pixel.
TEST(ScaleNearest, EnlargedRowsAreTheirSourceRowsForAnyWorkers) {
  const image::PixelImage src = columns(37, 29);
  struct Case {
    std::int32_t out_w, out_h;
  };
  for (const Case c : {Case{111, 87}, Case{55, 43}, Case{20, 200}, Case{37, 29}}) {
    // 16.16 fixed-point steps, as the scaler is expected to use. For 111 columns, sx = (37 << 16)
    // / 111 = 21845 after truncation, so j = 3 gives (3 * 21845) >> 16 = 0, not 1.
    const std::int64_t sx = (std::int64_t{37} << 16) / c.out_w;
    const std::int64_t sy = (std::int64_t{29} << 16) / c.out_h;
    for (unsigned workers = 0; workers <= 4; ++workers) {
      // workers == 0 passes no pool at all; the pool built for it is unused.
      WorkerPool pool(workers == 0 ? 1 : workers);
      image::PixelImage out = picture(c.out_w, c.out_h);
      ASSERT_TRUE(scale_nearest(out, src, 0, 0, 36, 28, workers == 0 ? nullptr : &pool));
      for (std::int32_t i = 0; i < c.out_h; ++i)
        for (std::int32_t j = 0; j < c.out_w; ++j)
          ASSERT_EQ(out.pixel(j, i), src.pixel(static_cast<std::int32_t>((j * sx) >> 16),
                                               static_cast<std::int32_t>((i * sy) >> 16)))
              << c.out_w << "x" << c.out_h << " workers " << workers << " at " << j << "," << i;
    }
  }
}

TEST(ScaleBilinear, EndpointsAndVariants) {
  image::PixelImage src = picture(3, 2);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x)
      src.set_pixel(x, y, 0x01010101u * static_cast<std::uint32_t>(10 + 100 * x + 20 * y));
  image::PixelImage serial = picture(7, 5);
  image::PixelImage parallel = picture(7, 5);
  WorkerPool pool(2);
  ASSERT_TRUE(scale_whole_bilinear(serial, src, BilinearVariant::kSerial, nullptr));
  ASSERT_TRUE(scale_whole_bilinear(parallel, src, BilinearVariant::kParallel, &pool));
  // The corners of the 7x5 output land on the corners of the 3x2 source.
  EXPECT_EQ(serial.pixel(0, 0), src.pixel(0, 0));
  EXPECT_EQ(serial.pixel(6, 4), src.pixel(2, 1));
  EXPECT_EQ(serial.pixel(6, 0), src.pixel(2, 0));
  // Column 1 sits at 256*200/600 = 85, sharpened to 75: (10*181 + 110*75) >> 8 = 39.
  EXPECT_EQ(serial.pixel(1, 0) & 0xFF, 39u);
  // Row 1 at 64, sharpened to 48: (39*208 + 59*48) >> 8 = 42.
  EXPECT_EQ(serial.pixel(1, 1) & 0xFF, 42u);
  // The two variants round the vertical step differently, by at most 1.
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 7; ++x) {
      const int a = static_cast<int>(serial.pixel(x, y) & 0xFF);
      const int b = static_cast<int>(parallel.pixel(x, y) & 0xFF);
      EXPECT_LE(std::abs(a - b), 1) << x << "," << y;
    }
  image::PixelImage one = picture(1, 1);
  // Reducing to 1x1 yields the top-left source pixel.
  ASSERT_TRUE(
      scale_whole_bilinear(one, src, BilinearVariant::kSerial, nullptr));  // denominator 100
  EXPECT_EQ(one.pixel(0, 0), src.pixel(0, 0));
}

}  // namespace
}  // namespace mireta::display
