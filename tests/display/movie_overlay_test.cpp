// Window 0 under a movie: the game picture as the view shows it (margins
// black), the movie's picture scaled into its rectangle over it, and the
// game picture back whole once the movie is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/messages.h"
#include "display/display_test_support.h"
#include "display/window_composer.h"
#include "image/pixel_routines.h"
#include "platform/message_sink.h"

namespace mireta::display {
namespace {

using Overlay = WindowComposer::Overlay;
using test::Scene;

struct Harness {
  Harness() : scene(320, 240) {
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) scene.root_layer().image.set_pixel(x, y, kGame);
    composer.show(0, &scene.root());
  }
  static constexpr std::uint32_t kGame = 0xFF405060u;
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  WindowComposer composer{image::plain_routines(), messages, 1};
  Scene scene;
};

WindowComposer::ViewState view_of(Size view) {
  WindowComposer::ViewState s;
  s.view = view;
  s.bilinear = false;
  return s;
}

std::uint32_t pixel(const platform::PresentFrame& f, int x, int y) {
  const std::uint8_t* p = f.pixels + 4 * (static_cast<std::size_t>(y) * f.width + x);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// A w x h movie picture of one colour.
std::vector<std::uint8_t> picture(int w, int h, std::uint32_t bgra) {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < w * h; ++i)
    for (int b = 0; b < 4; ++b) p.push_back(static_cast<std::uint8_t>(bgra >> (8 * b)));
  return p;
}

TEST(MovieOverlay, DrawnOverTheScaledGamePictureInsideTheView) {
  Harness h;
  constexpr std::uint32_t kMovie = 0xFF00C000u;
  // A 4:3 game in a 800 x 480 view: 640 x 480 centred, 80-pixel margins.
  const auto state = view_of({800, 480});
  const std::vector<std::uint8_t> small = picture(2, 2, kMovie);
  const Overlay o{small.data(), 2, 2, 100, 50, 200, 100, 1};
  const auto f = h.composer.frame_with_overlay(state, o);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 800);
  EXPECT_EQ(f->dst_w, 800);
  EXPECT_EQ(pixel(*f, 10, 10), 0xFF000000u) << "margin";
  EXPECT_EQ(pixel(*f, 90, 10), Harness::kGame);
  EXPECT_EQ(pixel(*f, 100, 50), kMovie) << "the movie scaled up to its rectangle";
  EXPECT_EQ(pixel(*f, 299, 149), kMovie);
  EXPECT_EQ(pixel(*f, 300, 150), Harness::kGame);
  EXPECT_FALSE(h.composer.frame_with_overlay(state, o)) << "nothing new";

  // The movie moves: where it was, the game picture is back.
  const Overlay moved{small.data(), 2, 2, 400, 300, 2, 2, 1};
  const auto g = h.composer.frame_with_overlay(state, moved);
  ASSERT_TRUE(g);
  EXPECT_EQ(pixel(*g, 150, 100), Harness::kGame);
  EXPECT_EQ(pixel(*g, 401, 301), kMovie);

  // Rectangles partly or wholly outside the view, and empty ones, are clipped.
  for (const Overlay& odd :
       {Overlay{small.data(), 2, 2, -100, -100, 150, 150, 2},
        Overlay{small.data(), 2, 2, 790, 470, 400, 400, 3},
        Overlay{small.data(), 2, 2, 5000, 0, 10, 10, 4},
        Overlay{small.data(), 2, 2, 0, 0, -10, 10, 5}, Overlay{nullptr, 0, 0, 0, 0, 100, 100, 6}})
    EXPECT_TRUE(h.composer.frame_with_overlay(state, odd));
}

TEST(MovieOverlay, AfterTheMovieTheGamePictureIsComposedWhole) {
  Harness h;
  const auto state = view_of({320, 240});
  const std::vector<std::uint8_t> small = picture(1, 1, 0xFFFFFFFFu);
  ASSERT_TRUE(h.composer.frame_with_overlay(state, Overlay{small.data(), 1, 1, 0, 0, 320, 240, 1}));
  h.composer.end_drawn_frame(&h.scene.root());
  h.composer.end_overlay();
  const auto f = h.composer.frame_for(0, state);
  ASSERT_TRUE(f) << "window 0 is presented again although nothing was marked";
  EXPECT_EQ(pixel(*f, 5, 5), Harness::kGame);
}

}  // namespace
}  // namespace mireta::display
