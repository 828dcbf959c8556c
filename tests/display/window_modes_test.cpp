/*
 * Table tests for the pure window-mode functions: close_action, window_style, client_limits,
 * choose_full_screen_view with find_mode, and choose_output. Each case feeds plain values in and
 * compares the result, with no platform involved. The expected rows are the rules themselves, and
 * the comments beside them name the edge cases: the main window, sub-windows, missing heights,
 * absent depths and ordering.
 */
#include <gtest/gtest.h>

#include "display/window_modes.h"

namespace mireta::display {
namespace {

using platform::DisplayMode;

// Window 0 reports at state 0, asks at 1 and quits at 2 and 3. At state 3 a sub-window is only
// closed. Window 1 asks at 1, and an out-of-range 9 quits.
TEST(CloseAction, ByCloseState) {
  struct Case {
    int window;
    std::uint8_t state;
    CloseAction action;
  };
  const Case cases[] = {
      {0, 0, CloseAction::kReport},      {0, 1, CloseAction::kAsk}, {0, 2, CloseAction::kQuit},
      {0, 3, CloseAction::kQuit},  // never the main window alone
      {2, 3, CloseAction::kCloseWindow}, {1, 1, CloseAction::kAsk}, {1, 9, CloseAction::kQuit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(close_action(c.window, c.state), c.action) << c.window << " " << int{c.state};
}

// Sub-windows ignore the frame and resize switches and come out framed and fixed, but the
// screen-saver switch still puts them on top.
TEST(WindowStyle, FromTheProjectSwitches) {
  struct Case {
    int window;
    bool framed, resizable, screen_saver;
    WindowStyle style;  // framed, resizable, on top, out of the task bar
  };
  const Case cases[] = {
      {0, true, true, false, {true, true, false, false}},
      {0, true, false, false, {true, false, false, false}},
      {0, false, true, false, {false, true, false, true}},  // borderless: no task-bar entry
      {0, true, false, true, {true, false, true, false}},   // screen saver: framed stays on top
      {0, false, false, true, {false, false, false, true}},
      {1, false, true, false, {true, false, false, false}},  // sub-windows: framed, fixed
      {3, true, true, true, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_style(c.window, c.framed, c.resizable, c.screen_saver), c.style)
        << c.window << " " << c.framed << c.resizable << c.screen_saver;
  }
}

// The minimum is a quarter of the game size; the maximum is the game's aspect fitted to the
// desktop. For 800 x 600 on 1920 x 1080, 4:3 at height 1080 gives 1440 x 1080. For 1280 x 720 on
// 1024 x 768, the width binds and gives 1024 x 576.
TEST(ClientLimits, QuarterOfTheGameUpToTheDesktop) {
  struct Case {
    Size game, desktop;
    ClientLimits limits;
  };
  const Case cases[] = {
      {{800, 600}, {1920, 1080}, {{200, 150}, {1440, 1080}}},
      {{1280, 720}, {1024, 768}, {{320, 180}, {1024, 576}}},  // wide game on a 4:3 desktop
      {{640, 480}, {1024, 768}, {{160, 120}, {1024, 768}}},
      {{640, 0}, {1024, 768}, {{0, 0}, {768, 768}}},  // no height: aspect 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(client_limits(c.game, c.desktop), c.limits) << c.game.w << "x" << c.game.h;
}

// Only modes with the desktop's shape and the asked depth count, and the smallest that holds the
// game wins. 640 x 360 is too small for 800 x 600, so 1280 x 720 is chosen. For 1300 x 600, 1280
// is too narrow, so 1600 x 900 is chosen.
TEST(FullScreenView, SmallestModeOfTheDesktopAspect) {
  const DisplayMode desktop{1920, 1080, 24};
  const std::vector<DisplayMode> modes = {
      {1920, 1080, 24}, {1600, 900, 24}, {1366, 768, 24},  // 1366x768 is not quite 16:9
      {1280, 720, 32},  {1280, 720, 24}, {1024, 768, 24}, {640, 360, 24}};
  struct Case {
    Size game;
    int bits;
    bool change;
    Size view;
  };
  const Case cases[] = {
      {{800, 600}, 24, true, {1280, 720}},
      {{1300, 600}, 24, true, {1600, 900}},
      {{800, 600}, 32, true, {1280, 720}},
      {{2000, 1200}, 24, true, {1920, 1080}},  // none qualifies: the desktop
      {{800, 600}, 16, true, {1920, 1080}},    // no mode of that depth
      {{800, 600}, 24, false, {1920, 1080}},   // change-resolution off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_full_screen_view(modes, desktop, c.game, c.bits, c.change), c.view)
        << c.game.w << "x" << c.game.h << " " << c.bits;
  }
  std::vector<DisplayMode> reversed(modes.rbegin(), modes.rend());
  // The same choice from the reversed list shows the result does not depend on list order.
  EXPECT_EQ(choose_full_screen_view(reversed, desktop, {800, 600}, 24, true), (Size{1280, 720}));
  // find_mode must match both the size and the depth.
  EXPECT_NE(find_mode(modes, {1280, 720}, 24), nullptr);
  EXPECT_EQ(find_mode(modes, {1280, 720}, 16), nullptr);
}

// For a 640 x 480 game, integer scaling at 1920 x 1080 takes 2x (1280 x 960), since 3x would be
// 1440 tall. At 1279 x 959 only 1x fits. At 600 x 300, below 1x, it falls back to a plain fit of
// 300 / 480 = 0.625, giving 400 x 300.
TEST(ChooseOutput, ScalingChoices) {
  struct Case {
    Size view;
    ViewMode mode;
    Size out;
  };
  const Size game{640, 480};
  const auto choice = [](ScalingChoice c, bool full) {
    ViewMode m;
    m.choice = c;
    m.full_screen = full;
    return m;
  };
  ViewMode unscaled_full = choice(ScalingChoice::kOriginal, true);
  unscaled_full.scale_mode = 0;
  const Case cases[] = {
      {{1920, 1080}, choice(ScalingChoice::kOriginal, true), {1440, 1080}},
      {{1920, 1080}, unscaled_full, {640, 480}},
      {{1000, 600}, choice(ScalingChoice::kOriginal, false), {800, 600}},  // windowed fits
      {{1920, 1080}, choice(ScalingChoice::kInteger, true), {1280, 960}},
      {{1279, 959}, choice(ScalingChoice::kInteger, false), {640, 480}},
      {{600, 300}, choice(ScalingChoice::kInteger, false), {400, 300}},  // smaller: plain fit
      {{1920, 1080}, choice(ScalingChoice::kStretch, true), {1920, 1080}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_output(game, c.view, c.mode), c.out) << c.view.w << "x" << c.view.h;
}

}  // namespace
}  // namespace mireta::display
