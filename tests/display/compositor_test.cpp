/*
 * Checks dirty-rectangle marking, mask ramp tables and layer composition against hand-built Scene
 * trees. Harness wires a recording message sink and a quit flag into Messages, then gives the
 * Compositor the plain routines, a two-worker pool and a mask resolver. Expected pixels come from
 * the pixel formulas through blend_const and blend_alpha, which copy the 32-bit colours to bytes
 * and back. A pass composes only what has been marked, with mark_all or mark_dirty, and
 * reset_frame_rects clears the per-frame rectangles between passes.
 */
#include "display/compositor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "base/messages.h"
#include "display/display_test_support.h"
#include "display/worker_pool.h"
#include "image/pixel_formulas.h"
#include "image/pixel_routines.h"
#include "platform/message_sink.h"

namespace mireta::display {
namespace {

using test::Scene;

struct Harness {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  WorkerPool pool{2};
  MaskResolver resolver;
  // The lambda reads `resolver` at lookup time, so a test can assign it after construction; while
  // it is empty, lookups get a default MaskLookup.
  Compositor compositor{image::plain_routines(), pool, messages, [this](const std::string& n) {
                          return resolver ? resolver(n) : MaskLookup{};
                        }};
};

std::uint32_t blend_const(std::uint32_t d, std::uint32_t s, int a) {
  std::uint8_t db[4], sb[4];
  std::memcpy(db, &d, 4);
  std::memcpy(sb, &s, 4);
  image::formulas::blend_const_px(db, sb, a);
  std::memcpy(&d, db, 4);
  return d;
}

std::uint32_t blend_alpha(std::uint32_t d, std::uint32_t s) {
  std::uint8_t db[4], sb[4];
  std::memcpy(db, &d, 4);
  std::memcpy(sb, &s, 4);
  image::formulas::blend_alpha_px(db, sb);
  std::memcpy(&d, db, 4);
  return d;
}

constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

TEST(MarkDirty, RecordsWholeAreaAtEachLevelOrNothing) {
  struct Case {
    std::int64_t x, y;
    bool recorded;
    image::Rect64 rect;
  };
  // A 10x10 child on a 100x50 root is recorded when any part of it overlaps, with its unclipped
  // rectangle and inclusive ends. (95,45) gives 95..104 and 45..54; (-10,0) ends at -1 and misses;
  // (-9,-9) ends at 0,0 and is kept; (100,0) starts at the width and misses.
  const Case cases[] = {
      {10, 20, true, {10, 20, 19, 29}},
      {-5, -5, true, {-5, -5, 4, 4}},
      {-10, 0, false, {}},
      {0, -10, false, {}},
      {100, 0, false, {}},
      {0, 50, false, {}},
      {95, 45, true, {95, 45, 104, 54}},
      {-9, -9, true, {-9, -9, 0, 0}},
  };
  for (const Case& c : cases) {
    Scene s(100, 50);
    image::ObjectNode& child = s.add(s.root(), "a", c.x, c.y, 10, 10, kBlue);
    mark_dirty(child);
    EXPECT_EQ(s.root_layer().dirty, c.recorded ? 1 : 0) << c.x << "," << c.y;
    if (c.recorded) {
      const auto& r = s.root_layer().dirty_rect;
      EXPECT_EQ(r.x0, c.rect.x0);
      EXPECT_EQ(r.y0, c.rect.y0);
      EXPECT_EQ(r.x1, c.rect.x1);
      EXPECT_EQ(r.y1, c.rect.y1);
      // A recorded mark also asks for a present.
      EXPECT_EQ(s.root_layer().needs_present, 1);
    }
  }
}

TEST(MarkDirty, UnionsMarksAndCountsSeparateOnes) {
  Scene s(100, 50);
  image::ObjectNode& set = s.add(s.root(), "set", 30, 10, 40, 30, 0, true);
  image::ObjectNode& a = s.add(set, "a", -5, 2, 10, 10, kBlue);
  image::ObjectNode& b = s.add(set, "b", 20, 15, 10, 10, kBlue);
  mark_dirty(a);
  mark_dirty(b);
  // The union of a, from (-5,2) to (4,11), and b, from (20,15) to (29,24), runs from -5,2 to
  // 29,24.
  const auto& r = set.layer->dirty_rect;
  EXPECT_EQ(r.x0, -5);  // nested sets keep the unclipped rectangle
  EXPECT_EQ(r.y0, 2);
  EXPECT_EQ(r.x1, 29);
  EXPECT_EQ(r.y1, 24);
  EXPECT_EQ(set.layer->dirty_count, 1);
  // 69 is the set's right edge, 30 + 40 - 1.
  EXPECT_EQ(s.root_layer().dirty_rect.x1, 69);  // the set's whole area one level up
  // Clearing the frame rectangles drops the set's dirty flag. A fresh mark counts 1 again but does
  // not touch the root's present rectangle, which stays at kEmptyLow.
  reset_frame_rects(&s.root());
  EXPECT_EQ(set.layer->dirty, 0);
  mark_dirty(a);
  EXPECT_EQ(set.layer->dirty_count, 1);
  EXPECT_EQ(s.root_layer().present_rect.x0, kEmptyLow);
}

TEST(MaskTable, HardAndSoftRamps) {
  const MaskTable hard = build_mask_table(255, 256, 256);
  EXPECT_EQ(hard[0], 0);
  // With threshold 255 and softness 256 only entry 0 is 0, and every other entry is 256.
  EXPECT_EQ(hard[1], 256);
  EXPECT_EQ(hard[255], 256);
  // Threshold 128 with softness 2 gives a straight ramp, 1 at entry 0 up to 256 at entry 255.
  const MaskTable ramp = build_mask_table(128, 2, 256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(ramp[static_cast<std::size_t>(k)], k + 1) << k;
  const MaskTable steep = build_mask_table(255, 2, 256);
  EXPECT_EQ(steep[0], 255);
  EXPECT_EQ(steep[1], 256);
  EXPECT_EQ(steep[200], 256);
  const MaskTable half = build_mask_table(128, 2, 128);
  // The third argument caps the table, so with 128 the top entry is 128 instead of 256.
  EXPECT_EQ(half[255], 128);
  const MaskTable negative = build_mask_table(10, 2, 256);  // passed on as computed
  EXPECT_LT(negative[0], 0);
}

TEST(Compose, OpaqueLayersAndConstantOpacity) {
  Harness h;
  Scene s(8, 4);
  s.add(s.root(), "bg", 0, 0, 8, 4, kBlue);
  // A 3x2 green layer at (2,1) at opacity 128 over blue blends at x 2..4 and y 1..2; (5,2) lies
  // outside it.
  image::ObjectNode& top = s.add(s.root(), "half", 2, 1, 3, 2, kGreen);
  top.layer->opacity = 128;
  s.mark_all();
  ScreenRecord screen{0, 8, 4, 1, &s.root(), 0};
  // compose_window returns 0 on success and sets has_content; the present rectangle reaches the
  // root's right edge, 7.
  ASSERT_EQ(h.compositor.compose_window(screen), 0);
  const image::PixelImage& out = s.root_layer().image;
  EXPECT_EQ(out.pixel(0, 0), kBlue);
  EXPECT_EQ(out.pixel(2, 1), blend_const(kBlue, kGreen, 128));
  EXPECT_EQ(out.pixel(4, 2), blend_const(kBlue, kGreen, 128));
  EXPECT_EQ(out.pixel(5, 2), kBlue);
  EXPECT_EQ(s.root_layer().present_rect.x1, 7);
  EXPECT_EQ(screen.has_content, 1);
}

TEST(Compose, PerPixelAlphaAndClearedAreaWithoutOccluder) {
  Harness h;
  Scene s(4, 4);
  image::ObjectNode& a = s.add(s.root(), "a", 1, 1, 2, 2, 0x80102030u);
  a.layer->image.per_pixel_alpha = 1;
  s.root_layer().image.set_pixel(0, 0, 0x12345678u);  // stale
  s.mark_all();
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  const image::PixelImage& out = s.root_layer().image;
  // With no opaque layer covering it, the root is cleared before drawing, so the stale pixel
  // becomes 0.
  EXPECT_EQ(out.pixel(0, 0), 0u);
  EXPECT_EQ(out.pixel(1, 1), blend_alpha(0, 0x80102030u));
  EXPECT_EQ(a.layer->drawn, 1);
}

TEST(Compose, OccluderHidesLowerChildrenAndIsNotCleared) {
  Harness h;
  Scene s(4, 4);
  image::ObjectNode& sentinel = s.add(s.root(), "below", 0, 0, 4, 4, kGreen);
  s.add(s.root(), "cover", 0, 0, 4, 4, kBlue);
  s.mark_all();
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  // The full-size opaque blue layer on top covers the root, so the green one below is not drawn at
  // all.
  EXPECT_EQ(sentinel.layer->drawn, 0);
  EXPECT_EQ(s.root_layer().image.pixel(3, 3), kBlue);
}

TEST(Compose, OccluderWithoutPixelsDoesNotHide) {
  Harness h;
  Scene s(4, 4);
  image::ObjectNode& below = s.add(s.root(), "below", 0, 0, 4, 4, kGreen);
  image::ObjectNode& empty = s.add(s.root(), "empty", 0, 0, 4, 4, kBlue);
  // An empty pixel buffer keeps the layer from counting as an occluder: both layers are drawn and
  // the green below shows at (0,0).
  empty.layer->image.pixels.clear();
  s.mark_all();
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  EXPECT_EQ(below.layer->drawn, 1);
  EXPECT_EQ(empty.layer->drawn, 1);
  EXPECT_EQ(s.root_layer().image.pixel(0, 0), kGreen);
}

TEST(Compose, SkipRules) {
  struct Case {
    const char* what;
    void (*setup)(image::Layer&);
  };
  // Each setup gets the only layer skipped, so it is not drawn and the cleared root pixel stays 0.
  const Case cases[] = {
      {"invisible", [](image::Layer& l) { l.visible = 0; }},
      {"opacity 0", [](image::Layer& l) { l.opacity = 0; }},
      {"mask threshold 0",
       [](image::Layer& l) {
         l.mask_name = "m";
         l.mask_threshold = 0;
       }},
      {"gpu layer", [](image::Layer& l) { l.gpu_kind = 1; }},
      {"outside", [](image::Layer& l) { l.x = 40; }},
      {"far negative", [](image::Layer& l) { l.x = -(std::int64_t{1} << 40); }},
  };
  for (const Case& c : cases) {
    Harness h;
    Scene s(4, 4);
    image::ObjectNode& a = s.add(s.root(), "a", 0, 0, 4, 4, kGreen);
    c.setup(*a.layer);
    s.mark_all();
    ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0) << c.what;
    EXPECT_EQ(a.layer->drawn, 0) << c.what;
    EXPECT_EQ(s.root_layer().image.pixel(0, 0), 0u) << c.what;
  }
}

TEST(Compose, DirtyRectangleIsClampedAndLimitsTheWork) {
  Harness h;
  Scene s(8, 8);
  image::ObjectNode& bg = s.add(s.root(), "bg", 0, 0, 8, 8, kBlue);
  // After a full pass and a reset, the background is changed at two corners without marking it.
  // Only the invisible 4x4 sprite at (-2,-2) is marked, covering -2..1, which is clamped to 0..1.
  s.mark_all();
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  reset_frame_rects(&s.root());
  bg.layer->image.set_pixel(0, 0, kGreen);
  bg.layer->image.set_pixel(7, 7, kGreen);
  image::ObjectNode& sprite = s.add(s.root(), "sprite", -2, -2, 4, 4, 0);
  sprite.layer->visible = 0;
  mark_dirty(sprite);
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  const image::Layer& r = s.root_layer();
  EXPECT_EQ(r.dirty_rect.x0, 0);
  EXPECT_EQ(r.dirty_rect.x1, 1);
  EXPECT_EQ(r.image.pixel(0, 0), kGreen);  // inside the clamped area
  EXPECT_EQ(r.image.pixel(7, 7), kBlue);   // outside: not recomposed
  EXPECT_EQ(r.present_rect.x1, 1);
}

TEST(Compose, NestedSetIsComposedThenDrawnPlain) {
  Harness h;
  Scene s(6, 6);
  s.add(s.root(), "bg", 0, 0, 6, 6, kBlue);
  // A 3x3 group at (2,2) at opacity 64 holds a 2x2 green child at (1,1).
  image::ObjectNode& set = s.add(s.root(), "set", 2, 2, 3, 3, 0, true);
  set.layer->opacity = 64;
  image::ObjectNode& inner = s.add(set, "inner", 1, 1, 2, 2, kGreen);
  mark_dirty(inner);
  s.mark_all();
  ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
  // The composed set image has no per-pixel alpha, so it is drawn at constant opacity: its 0 pixel
  // at (0,0) blends over blue at root (2,2), and root (1,1), outside the set, stays blue.
  EXPECT_EQ(set.layer->image.per_pixel_alpha, 0);
  EXPECT_EQ(set.layer->image.pixel(1, 1), kGreen);
  EXPECT_EQ(set.layer->image.pixel(0, 0), 0u);
  const image::PixelImage& out = s.root_layer().image;
  EXPECT_EQ(out.pixel(3, 3), blend_const(kBlue, kGreen, 64));
  EXPECT_EQ(out.pixel(2, 2), blend_const(kBlue, 0, 64));
  EXPECT_EQ(out.pixel(1, 1), kBlue);
}

TEST(Compose, HardMaskAndThreshold256) {
  // With softness 256, threshold 255 hides the layer where the mask is black, while 256 shows it
  // there; the white mask pixel at (1,0) shows the layer with both.
  for (int threshold : {255, 256}) {
    Harness h;
    Scene s(2, 1);
    s.add(s.root(), "bg", 0, 0, 2, 1, kBlue);
    image::ObjectNode& a = s.add(s.root(), "a", 0, 0, 2, 1, kGreen);
    a.layer->mask_name = "m";
    a.layer->mask_threshold = static_cast<std::int16_t>(threshold);
    a.layer->mask_softness = 256;
    image::ObjectNode& m = s.add(s.root(), "m", 0, 0, 2, 1, 0);
    // The mask node is invisible, so only its pixels matter.
    m.layer->visible = 0;
    m.layer->image.set_pixel(1, 0, 0xFFFFFFFFu);
    // The resolver returns the mask node for any name.
    h.resolver = [&m](const std::string&) { return MaskLookup{false, &m}; };
    s.mark_all();
    ASSERT_EQ(h.compositor.compose_layer_set(s.root(), false), 0);
    const image::PixelImage& out = s.root_layer().image;
    EXPECT_EQ(out.pixel(0, 0), threshold == 256 ? kGreen : kBlue) << threshold;
    EXPECT_EQ(out.pixel(1, 0), kGreen) << threshold;
  }
}

TEST(Compose, MaskOfAnotherSizeIsFatal100310) {
  Harness h;
  Scene s(4, 4);
  image::ObjectNode& a = s.add(s.root(), "a", 0, 0, 4, 4, kGreen);
  a.layer->mask_name = "m";
  a.layer->mask_threshold = 100;
  // The mask is 3x4 against the 4x4 layer.
  image::ObjectNode& m = s.add(s.root(), "m", 0, 0, 3, 4, 0);
  h.resolver = [&m](const std::string&) { return MaskLookup{false, &m}; };
  s.mark_all();
  EXPECT_EQ(h.compositor.compose_layer_set(s.root(), false), -1);
  ASSERT_FALSE(h.sink.shown.empty());
  EXPECT_EQ(h.sink.shown[0].number, 100310u);
  // A lookup with true and no node fails the pass with -1 as well.
  h.resolver = [](const std::string&) { return MaskLookup{true, nullptr}; };
  s.mark_all();
  EXPECT_EQ(h.compositor.compose_layer_set(s.root(), false), -1);
}

TEST(Compose, SameResultForOneToFourWorkersAndEveryRoutineSet) {
  struct Case {
    std::uint8_t mode;
    std::int16_t opacity;
  };
  auto compose_with = [](const image::PixelRoutines& set, unsigned workers, std::int32_t h,
                         Case k) {
    platform::RecordingMessageSink sink;
    std::atomic<std::uint8_t> quit{0};
    Messages messages(sink, quit);
    WorkerPool pool(workers);
    // Built without a resolver; the layers here have no mask.
    Compositor c(set, pool, messages);
    Scene s(19, h);
    s.add(s.root(), "bg", 0, 0, 19, h, kBlue);
    image::ObjectNode& a = s.add(s.root(), "a", 1, 0, 17, h, 0);
    a.layer->image.per_pixel_alpha = 1;
    a.layer->blend_mode = k.mode;
    a.layer->opacity = k.opacity;
    // The top byte is x * 15 + y * 7 shifted by 24, which keeps its low 8 bits, so on tall images
    // the values wrap past 255.
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < 17; ++x)
        a.layer->image.set_pixel(x, y,
                                 static_cast<std::uint32_t>(x * 15 + y * 7) << 24 | 0x402010u);
    s.mark_all();
    c.compose_layer_set(s.root(), false);
    return s.root_layer().image.pixels;
  };
  std::vector<const image::PixelRoutines*> sets = {&image::plain_routines(),
                                                   &image::packed_routines()};
  // wide_routines may be null, and then that set is left out.
  if (image::wide_routines() != nullptr) sets.push_back(image::wide_routines());
  // Small layers run on the calling thread; 17 x 4000 pixels is large enough
  // to be split among the workers. 17 pixels reach the vector loops of each
  // set and their last pixels.
  for (const Case k : {Case{0, 256}, Case{10, 256}, Case{15, 200}, Case{4, 77}}) {
    for (std::int32_t h : {1, 3, 9, 4000}) {
      // Each mode and opacity pair is compared against the plain set on one worker.
      const auto one = compose_with(image::plain_routines(), 1, h, k);
      for (const image::PixelRoutines* set : sets)
        for (unsigned n = 1; n <= 4; ++n)
          EXPECT_EQ(compose_with(*set, n, h, k), one)
              << set->name << ", " << n << " workers, " << h << " rows, mode " << int(k.mode);
    }
  }
}

}  // namespace
}  // namespace mireta::display
