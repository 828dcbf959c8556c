/*
 * Tests how WindowComposer decides, window by window, whether to present and what to present.
 * frame_for takes a ViewState and returns either nothing or a PresentFrame. An unscaled frame
 * points straight at the root layer's pixels; a scaled one points at the composer's back buffer,
 * and both carry a destination rectangle. The harness shows a 640 x 480 scene in window 0. Each
 * test marks the scene, then calls frame_for, then checks what comes back, including repeat calls
 * once nothing has changed.
 */
#include "display/window_composer.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/messages.h"
#include "display/display_test_support.h"
#include "image/pixel_routines.h"
#include "platform/message_sink.h"

namespace mireta::display {
namespace {

using test::Scene;
using ViewState = WindowComposer::ViewState;

// Members are built in declaration order, so sink, quit and messages exist before composer takes
// messages. The constructor body then shows the scene's root in window 0.
struct Harness {
  Harness() : scene(640, 480) {
    // One known pixel at (1, 0) gives the scaling test something to follow.
    scene.root_layer().image.set_pixel(1, 0, 0xFF112233u);
    composer.show(0, &scene.root());
  }
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  WindowComposer composer{image::plain_routines(), messages, 2};
  Scene scene;
};

// With bilinear off, scaled frames use nearest-neighbour copying. Scale mode 1 is the default
// these cases use.
ViewState view_of(Size view, bool full_screen = false, int scale_mode = 1) {
  ViewState s;
  s.view = view;
  s.mode.full_screen = full_screen;
  s.mode.scale_mode = scale_mode;
  s.bilinear = false;
  return s;
}

// The full-screen fit scales 640 x 480 by 1080 / 480 = 2.25 to 1440 x 1080 and centres it at x
// (1920 - 1440) / 2 = 240. Unscaled centres 640 x 480 at 640, 300. Stretch fills the screen.
TEST(WindowComposer, ChoosesThePresentPath) {
  struct Case {
    const char* what;
    ViewState state;
    bool unscaled;
    platform::PresentFrame rect;  // only dst_* are compared
  };
  ViewState refused = view_of({640, 480});
  refused.refused = true;
  const Case cases[] = {
      {"windowed at the game size", view_of({640, 480}), true, {nullptr, 0, 0, 0, 0, 640, 480}},
      {"windowed after a resize", view_of({1280, 960}), false, {nullptr, 0, 0, 0, 0, 1280, 960}},
      {"full screen, fit",
       view_of({1920, 1080}, true, 1),
       false,
       {nullptr, 0, 0, 240, 0, 1440, 1080}},
      {"full screen, unscaled",
       view_of({1920, 1080}, true, 0),
       true,
       {nullptr, 0, 0, 640, 300, 640, 480}},
      {"full screen, stretch",
       view_of({1920, 1080}, true, 3),
       false,
       {nullptr, 0, 0, 0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.scene.mark_all();
    const auto f = h.composer.frame_for(0, c.state);
    ASSERT_TRUE(f.has_value()) << c.what;
    // Only unscaled frames alias the root layer's own pixel buffer.
    EXPECT_EQ(f->pixels == h.scene.root_layer().image.pixels.data(), c.unscaled) << c.what;
    EXPECT_EQ((std::array{f->dst_x, f->dst_y, f->dst_w, f->dst_h}),
              (std::array{c.rect.dst_x, c.rect.dst_y, c.rect.dst_w, c.rect.dst_h}))
        << c.what;
    // width is the row length of the pixels handed out: 640 for the source, or dst_w for the
    // scaled buffer.
    EXPECT_EQ(f->width, c.unscaled ? 640 : c.rect.dst_w) << c.what;
  }
  Harness h;
  h.scene.mark_all();
  // A refused view gets no frame even with everything marked.
  EXPECT_FALSE(h.composer.frame_for(0, refused).has_value());
}

// At 1280 x 960 each source pixel becomes a 2 x 2 block. The marked pixel (1, 0) covers x 2 to 3
// and y 0 to 1, while (4, 0) comes from source pixel (2, 0).
TEST(WindowComposer, NearestScalingDoublesPixels) {
  Harness h;
  h.scene.mark_all();
  const auto f = h.composer.frame_for(0, view_of({1280, 960}));
  ASSERT_TRUE(f.has_value());
  const auto px = [&](int x, int y) {
    // Rows are f->width pixels of four bytes each, and the bytes are joined lowest first into one
    // value.
    const std::uint8_t* p = f->pixels + 4 * (y * f->width + x);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  };
  EXPECT_EQ(px(2, 0), 0xFF112233u);
  EXPECT_EQ(px(3, 1), 0xFF112233u);
  EXPECT_NE(px(4, 0), 0xFF112233u);
}

TEST(WindowComposer, NothingNewUnlessMarkedResizedOrRepainted) {
  Harness h;
  h.scene.mark_all();
  const ViewState state = view_of({640, 480});
  ASSERT_TRUE(h.composer.frame_for(0, state).has_value());
  // With the root's present flag cleared and the same view, nothing new is produced.
  h.scene.root_layer().needs_present = 0;
  EXPECT_FALSE(h.composer.frame_for(0, state).has_value());
  ViewState repaint = state;
  repaint.repaint[0] = true;
  EXPECT_TRUE(h.composer.frame_for(0, repaint).has_value());
  // A different view size alone forces a frame.
  EXPECT_TRUE(h.composer.frame_for(0, view_of({800, 600})).has_value());  // a new view
  ViewState closed = state;
  closed.open[0] = false;
  closed.repaint[0] = true;
  // A window that is not open gets nothing, even when a repaint is asked for.
  EXPECT_FALSE(h.composer.frame_for(0, closed).has_value());
}

// Hiding the root yields one frame with null pixels, the blank, and after that nothing until
// something changes.
TEST(WindowComposer, AnInvisibleRootIsBlankedOnce) {
  Harness h;
  h.scene.mark_all();
  const ViewState state = view_of({640, 480});
  ASSERT_TRUE(h.composer.frame_for(0, state).has_value());
  h.scene.root_layer().visible = 0;
  const auto blank = h.composer.frame_for(0, state);
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->pixels, nullptr);
  EXPECT_FALSE(h.composer.frame_for(0, state).has_value());
}

// Window 2 shows its own 320 x 240 scene. Even under a full-screen view it goes out unscaled, at
// its root layer's 7, 9. It gets no frame until its open flag is set.
TEST(WindowComposer, SubWindowsGoOutUnscaledAtTheirRootPosition) {
  Harness h;
  Scene sub(320, 240);
  sub.root_layer().x = 7;
  sub.root_layer().y = 9;
  sub.mark_all();
  h.composer.show(2, &sub.root());
  ViewState state = view_of({1920, 1080}, true);
  EXPECT_FALSE(h.composer.frame_for(2, state).has_value());  // no window yet
  state.open[2] = true;
  const auto f = h.composer.frame_for(2, state);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->pixels, sub.root_layer().image.pixels.data());
  EXPECT_EQ((std::array{f->dst_x, f->dst_y, f->dst_w, f->dst_h}), (std::array{7, 9, 320, 240}));
}

// A resize sweep from 640 x 480 to 1920 x 1080 in 50 steps.
int allocations_in_sweep(Size reserve) {
  // The view steps from 640 x 480 up to 1920 x 1080 in integer steps. For example, i = 1 gives 666
  // x 492 and i = 49 gives 1920 x 1080.
  Harness h;
  for (int i = 0; i < 50; ++i) {
    h.scene.mark_all();
    ViewState s = view_of({640 + i * 1280 / 49, 480 + i * 600 / 49});
    s.reserve = reserve;
    s.mode.desktop = {1920, 1080};
    h.composer.frame_for(0, s);
  }
  return h.composer.back_buffer_allocations();
}

// Reserving 1440 x 1080, the fit output at 1920 x 1080, lets one buffer serve the whole sweep.
// Without a reserve, the buffer is reallocated more than ten times.
TEST(WindowComposer, TheBackBufferIsSizedOnceForTheLargestWindow) {
  EXPECT_EQ(allocations_in_sweep({1440, 1080}), 1);
  EXPECT_GT(allocations_in_sweep({}), 10);
}

}  // namespace
}  // namespace mireta::display
