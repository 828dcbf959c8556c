// The five resize filters as properties (duplicated columns, kept corners,
// exact constants), the buffer rules of resize_layer, and that the workers
// do not change a byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/messages.h"
#include "display/resize_filters.h"
#include "display/worker_pool.h"
#include "platform/message_sink.h"

namespace mireta::display {
namespace {

// The first 4 * w * h bytes are filled from mt19937 seeded with `seed`, so each seed gives the
// same picture on every run.
image::PixelImage picture(std::int32_t w, std::int32_t h, std::uint32_t seed) {
  image::PixelImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(image::pixel_buffer_size(w, h), 0);
  std::mt19937 r(seed);
  for (std::size_t i = 0; i < std::size_t{4} * w * h; ++i)
    p.pixels[i] = static_cast<std::uint8_t>(r());
  return p;
}

image::PixelImage constant(std::int32_t w, std::int32_t h, std::uint32_t value) {
  // Built on seed 0 and then overwritten, so the random bytes do not matter.
  image::PixelImage p = picture(w, h, 0);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) p.set_pixel(x, y, value);
  return p;
}

struct Messaging {
  // The sink records each shown message, so a caller can assert that none appeared.
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
};

// node.layer points into the same object, so a Leaf is used in place; a copy or move would leave
// the copy's node pointing at the original's layer.
struct Leaf {
  image::ObjectNode node;
  image::Layer layer;
  explicit Leaf(image::PixelImage&& p) {
    layer.image = std::move(p);
    node.layer = &layer;
  }
  // Only width, height and pixels are copied; the layer's other fields keep their defaults.
  explicit Leaf(const image::PixelImage& p) {
    layer.image.width = p.width;
    layer.image.height = p.height;
    layer.image.pixels = p.pixels;
    node.layer = &layer;
  }
};

// The first four numbers are the source rectangle's corners in hundredths of a pixel, the last two
// the output size in hundredths. An 8x6 source to 4x3 gives {0, 0, 700, 500, 400, 300}.
ResizeGeometry whole(const image::PixelImage& p, std::int32_t w, std::int32_t h) {
  return {0,
          0,
          (std::int64_t{p.width} - 1) * 100,
          (std::int64_t{p.height} - 1) * 100,
          std::int64_t{w} * 100,
          std::int64_t{h} * 100};
}

// Resizes in place (no destination node), expects a return of 0 and the new size on the layer,
// then moves the picture out.
image::PixelImage resized(const image::PixelImage& src, std::int32_t w, std::int32_t h, int mode,
                          WorkerPool* pool = nullptr) {
  Messaging m;
  Leaf s(src);
  EXPECT_EQ(resize_layer(s.node, nullptr, whole(src, w, h), mode, pool, m.messages), 0);
  EXPECT_EQ(s.layer.width(), w);
  EXPECT_EQ(s.layer.height(), h);
  return std::move(s.layer.image);
}

// The filter codes resize_layer is checked with; 22 below is one outside this list.
constexpr int kModes[] = {10, 21, 31, 41, 51};

TEST(ResizeFilters, NearestDuplicatesAndSkipsColumns) {
  const image::PixelImage src = picture(8, 3, 1);
  // 8 -> 16 repeats each column twice; 8 -> 4 takes every second column, starting with column 0.
  const image::PixelImage up = resized(src, 16, 3, 10);
  const image::PixelImage down = resized(src, 4, 3, 10);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(up.pixel(x, y), src.pixel(x / 2, y));
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(down.pixel(x, y), src.pixel(2 * x, y));
  }
}

TEST(ResizeFilters, ConstantPicturesStayConstant) {
  const std::uint32_t value = 0x80C04020;
  for (const int mode : kModes)
    for (const auto& [w, h] : {std::pair{13, 9}, std::pair{3, 2}, std::pair{1, 1}}) {
      const image::PixelImage out = resized(constant(6, 5, value), w, h, mode);
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 4; ++c) {
            const int got = out.row(y)[4 * x + c];
            const int want = static_cast<int>((value >> (8 * c)) & 0xFF);
            // Lanczos divides by one more than its weights, so each of its two
            // passes may lose a level; the supersampled filter rounds its
            // sub-samples down like the bilinear one.
            const int loss = mode == 51 ? 2 : mode == 41 ? 1 : 0;
            // A filter may only fall short of the constant by up to `loss` levels, never rise
            // above it.
            EXPECT_LE(want - got, loss) << mode << " " << w << "x" << h;
            EXPECT_GE(want - got, 0) << mode << " " << w << "x" << h;
          }
    }
}

TEST(ResizeFilters, BilinearKeepsTheCornerPixels) {
  const image::PixelImage src = picture(7, 5, 3);
  // 7x5 enlarged to 12x9.
  const image::PixelImage out = resized(src, 12, 9, 21);
  EXPECT_EQ(out.pixel(0, 0), src.pixel(0, 0));
  EXPECT_EQ(out.pixel(11, 8), src.pixel(6, 4));
}

TEST(ResizeFilters, WorkersGiveTheSameBytes) {
  WorkerPool two(2);
  const image::PixelImage src = picture(37, 29, 4);
  for (const int mode : kModes)
    for (const auto& [w, h] : {std::pair{80, 61}, std::pair{13, 7}}) {
      const image::PixelImage a = resized(src, w, h, mode);
      const image::PixelImage b = resized(src, w, h, mode, &two);
      EXPECT_EQ(a.pixels, b.pixels) << mode;
    }
}

TEST(ResizeLayer, DestinationBuffersAndTheSourceItself) {
  Messaging m;
  const image::PixelImage src = picture(8, 6, 5);
  // A same-size destination is written in its own buffer.
  {
    // The destination already has the 4x3 output size.
    Leaf s(src), d(picture(4, 3, 6));
    const std::uint8_t* buffer = d.layer.image.pixels.data();
    ASSERT_EQ(resize_layer(s.node, &d.node, whole(src, 4, 3), 10, nullptr, m.messages), 0);
    // The same buffer address shows the pixels were written without reallocation.
    EXPECT_EQ(d.layer.image.pixels.data(), buffer);
    // Nearest from 8x6 to 4x3 maps output (1,1) to source (2,2).
    EXPECT_EQ(d.layer.image.pixel(1, 1), src.pixel(2, 2));
  }
  // A shrinking resize with reuse_buffer keeps the larger buffer.
  {
    Leaf s(src), d(picture(20, 20, 6));
    // With reuse_buffer set, the 20x20 buffer is larger than the 4x3 result.
    d.layer.reuse_buffer = 1;
    const std::size_t size = d.layer.image.pixels.size();
    ASSERT_EQ(resize_layer(s.node, &d.node, whole(src, 4, 3), 10, nullptr, m.messages), 0);
    EXPECT_EQ(d.layer.image.pixels.size(), size);
    EXPECT_EQ(d.layer.width(), 4);
    // The last output pixel (3,2) maps to source (6,4).
    EXPECT_EQ(d.layer.image.pixel(3, 2), src.pixel(6, 4));
  }
  // The destination sharing the source's record gets a fresh buffer.
  for (const int mode : kModes) {
    Leaf s(src);
    image::ObjectNode shared;
    // `shared` points at the source's own layer, so source and destination are one record; the
    // result must match the in-place resize from `resized`.
    shared.layer = &s.layer;
    const image::PixelImage want = resized(src, 8, 6, mode);
    ASSERT_EQ(resize_layer(s.node, &shared, whole(src, 8, 6), mode, nullptr, m.messages), 0);
    EXPECT_EQ(s.layer.image.pixels, want.pixels) << mode;
  }
  // Unknown filters give a cleared picture; hostile rectangles read nothing outside.
  {
    Leaf s(src);
    // Mode 22 is not a known filter: the call still returns 0 and the output is cleared.
    ASSERT_EQ(resize_layer(s.node, nullptr, whole(src, 5, 5), 22, nullptr, m.messages), 0);
    EXPECT_EQ(s.layer.image.pixel(2, 2), 0u);
    for (const int mode : kModes) {
      Leaf t(src);
      // Extreme corners and a source rectangle far outside the 8x6 picture; only a return of 0 is
      // required.
      const ResizeGeometry g{INT64_MIN, -900, INT64_MAX, 12345678901, 700, 400};
      EXPECT_EQ(resize_layer(t.node, nullptr, g, mode, nullptr, m.messages), 0);
    }
  }
  // None of the cases above showed a message.
  EXPECT_TRUE(m.sink.shown.empty());
}

}  // namespace
}  // namespace mireta::display
