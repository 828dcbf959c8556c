/*
 * Checks FramePacing and InactivePause against a FakeClock whose time moves only when advanced or
 * when pacing waits on it. A FramePacing is built with a start time, then pace_frame(clock, rate,
 * skip_allowed) is called once per frame: it waits out what is left of that frame's budget on the
 * clock and returns how many frames to skip. The checks cover how budgets share out 1000 ms, when
 * lateness turns into a skip, odd rates, and the wrap of the 32-bit millisecond counter.
 * InactivePause is driven directly through its public fields and check(active, now).
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/frame_pacing.h"
#include "platform/clock.h"

namespace mireta::display {
namespace {

// Frames that take no time: every budget is slept in full.
std::vector<std::uint32_t> budgets(std::int32_t rate, int frames) {
  platform::FakeClock clock(1000);
  FramePacing pacing(clock.now_ms());
  std::vector<std::uint32_t> out;
  for (int i = 0; i < frames; ++i) {
    // No time passes between calls, so each budget is waited in full and last_budget reports the
    // whole share for that frame.
    pacing.pace_frame(clock, rate, true);
    out.push_back(pacing.last_budget());
  }
  return out;
}

TEST(FramePacing, BudgetsAverageOutInFixedPoint) {
  const auto b60 = budgets(60, 60);
  // 1000 / 60 = 16.67 ms: the carried fraction gives 16, 17, 17 (50 ms per three frames), so the
  // 60 budgets add up to exactly 1000.
  EXPECT_EQ((std::vector<std::uint32_t>(b60.begin(), b60.begin() + 6)),
            (std::vector<std::uint32_t>{16, 17, 17, 16, 17, 17}));
  std::uint32_t sum = 0;
  for (auto b : b60) sum += b;
  EXPECT_EQ(sum, 1000u);
  // 1000 / 30 = 33.33 ms, so each budget is 33 or 34.
  for (auto b : budgets(30, 90)) EXPECT_TRUE(b == 33 || b == 34) << b;
  std::uint32_t sum7 = 0;
  for (auto b : budgets(7, 7)) sum7 += b;
  EXPECT_EQ(sum7, 1000u);  // 142.857 ms: the fraction is carried
}

TEST(FramePacing, SleepsTheRestOfTheBudget) {
  platform::FakeClock clock(500);
  FramePacing pacing(clock.now_ms());
  clock.advance(5);
  // 5 ms of the 16 ms budget have already gone, so pacing waits 11 ms: 500 + 16 = 516, and
  // frame_time is the end of that wait.
  EXPECT_EQ(pacing.pace_frame(clock, 60, true), 0);
  EXPECT_EQ(clock.now_ms(), 516u);
  EXPECT_EQ(pacing.frame_time(), 516u);
}

TEST(FramePacing, SkipRule) {
  struct Case {
    std::uint32_t late;
    bool allowed;
    std::uint8_t skip;
    std::uint32_t base_after;  // relative to now
  };
  // From these rows: 60 ms late skips one frame when skipping is allowed, 40 ms late does not, and
  // at 250 ms or more the base is set back to the current time with no skip.
  const Case cases[] = {
      {60, true, 1, 60}, {40, true, 0, 40}, {60, false, 0, 60},
      {250, true, 0, 0}, {400, true, 0, 0},
  };
  for (const Case& c : cases) {
    platform::FakeClock clock(0);
    FramePacing pacing(0);
    clock.advance(16 + c.late);  // the first budget at 60 fps is 16 ms
    EXPECT_EQ(pacing.pace_frame(clock, 60, c.allowed), c.skip) << c.late;
    EXPECT_EQ(pacing.frame_base(), clock.now_ms() + c.base_after) << c.late;
  }
}

TEST(FramePacing, LatenessCountsAgainstTheNextFrame) {
  platform::FakeClock clock(0);
  FramePacing pacing(0);
  clock.advance(16 + 20);
  pacing.pace_frame(clock, 60, true);
  const std::uint32_t before = clock.now_ms();
  // No wait happens here, so the clock stays where the first call left it.
  pacing.pace_frame(clock, 60, true);  // elapsed is -20 in unsigned: counts as late
  EXPECT_EQ(clock.now_ms(), before);
}

TEST(FramePacing, OddRates) {
  platform::FakeClock clock(0);
  FramePacing pacing(0);
  // A zero or negative rate gives no wait and no skip, and the base just follows the clock.
  for (std::int32_t rate : {0, -5}) {
    EXPECT_EQ(pacing.pace_frame(clock, rate, true), 0);
    EXPECT_EQ(pacing.frame_base(), clock.now_ms());
  }
  EXPECT_EQ(clock.now_ms(), 0u);
  // At 5000 fps each call reports one skip although the clock does not move.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pacing.pace_frame(clock, 5000, true), 1);
}

TEST(FramePacing, TimeWrapsLikeTheMillisecondCounter) {
  // Sixteen ms before the 32-bit counter wraps. Three 60 fps frames wait 16 + 17 + 17 = 50 ms
  // across the wrap, and the expected value wraps the same way in unsigned arithmetic, to 34.
  platform::FakeClock clock(0xFFFFFFF0u);
  FramePacing pacing(clock.now_ms());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pacing.pace_frame(clock, 60, true), 0);
  EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 50u);
}

// With run_when_inactive 0, an inactive check pauses and records the start, and a later inactive
// check keeps the first start. On reactivation the 500 ms pause (1500 - 1000) is added to
// time_bases[0] (100 -> 600), while time_bases[1] stays 200 because compensation[1] is 0. With
// run_when_inactive 1, an inactive check ends a pause.
TEST(InactivePause, PausesAndCompensatesTimeBases) {
  InactivePause p;
  p.run_when_inactive = 0;
  p.time_bases[0] = 100;
  p.time_bases[1] = 200;
  p.compensation[1] = 0;
  p.check(false, 1000);
  EXPECT_EQ(p.paused, 1);
  p.check(false, 1200);
  EXPECT_EQ(p.pause_start, 1000u);
  p.check(true, 1500);
  EXPECT_EQ(p.paused, 0);
  EXPECT_EQ(p.time_bases[0], 600u);
  EXPECT_EQ(p.time_bases[1], 200u);
  p.run_when_inactive = 1;
  p.paused = 1;
  p.check(false, 1600);
  EXPECT_EQ(p.paused, 0);
}

}  // namespace
}  // namespace mireta::display
