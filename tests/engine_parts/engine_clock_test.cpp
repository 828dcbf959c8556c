/*
 * Checks EngineClock over a platform FakeClock: in fixed-step mode each end_frame adds one frame's
 * budget and sleep_ms does nothing, otherwise now_ms follows the platform clock and sleep_ms moves
 * it on. It also checks how initial_window_size and scaled_window_size fit a game screen into a
 * desktop mode.
 */
#include "engine/engine_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/screen_size.h"

namespace mireta {
namespace {

TEST(EngineClock, FixedStepAdvancesOneBudgetPerFrameWithoutSleeping) {
  platform::FakeClock real(5000);
  EngineClock clock(real, true);
  std::vector<std::uint32_t> steps;
  std::uint32_t last = clock.now_ms();
  for (int i = 0; i < 6; ++i) {
    clock.end_frame();
    clock.sleep_ms(5);  // never sleeps in fixed-step mode
    steps.push_back(clock.now_ms() - last);
    last = clock.now_ms();
  }
  // The budget runs 16, 17, 17, so three frames take 50 ms and sixty take 1000, while the real
  // clock stays at 5000.
  EXPECT_EQ(steps, (std::vector<std::uint32_t>{16, 17, 17, 16, 17, 17}));
  EXPECT_EQ(real.now_ms(), 5000u);
  // 60 frames are exactly one second.
  for (int i = 6; i < 60; ++i) clock.end_frame();
  EXPECT_EQ(clock.now_ms(), 6000u);
}

TEST(EngineClock, RealClockIsThePlatformsAndSleeps) {
  platform::FakeClock real(0xFFFFFFF0u);
  EngineClock clock(real, false);
  clock.end_frame();
  EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u);
  clock.sleep_ms(33);
  EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 33u);
  // 0xFFFFFFF0 plus 33 wraps to 0x11, yet time_reached still counts 0xFFFFFFFF as passed.
  EXPECT_TRUE(platform::time_reached(clock.now_ms(), 0xFFFFFFFFu));
}

TEST(ScreenSize, LargerThanDesktopOpensAtHalfTheDesktop) {
  platform::DesktopMode desktop{1920, 1080, 32, 60};
  auto fits = initial_window_size(1280, 720, desktop);
  EXPECT_EQ(fits.width, 1280);
  EXPECT_EQ(fits.height, 720);
  auto too_tall = initial_window_size(1280, 1200, desktop);
  EXPECT_EQ(too_tall.width, 960);
  EXPECT_EQ(too_tall.height, 540);
}

TEST(ScreenSize, AScaledWindowIsTheLargestMultipleTheDesktopHolds) {
  const platform::DesktopMode desktop{1920, 1080, 32, 60};
  // 640x480 at scale 3 needs 1440 rows, so scale 2 is used; 800x600 at 16 falls to 1; 1280x1200
  // fits at no scale and opens at half the desktop.
  const struct {
    int w, h, scale, want_w, want_h;
  } cases[] = {
      {640, 480, 0, 640, 480},  {640, 480, 2, 1280, 960},  {640, 480, 3, 1280, 960},
      {800, 600, 16, 800, 600}, {1280, 1200, 2, 960, 540},
  };
  for (const auto& c : cases) {
    const InitialWindowSize got = scaled_window_size(c.w, c.h, c.scale, desktop);
    EXPECT_EQ(got.width, c.want_w) << c.w << "x" << c.h << " x" << c.scale;
    EXPECT_EQ(got.height, c.want_h) << c.w << "x" << c.h << " x" << c.scale;
  }
}

}  // namespace
}  // namespace mireta
