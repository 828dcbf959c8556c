/*
 * Paces frames with a 16.16 fixed-point budget whose fraction carries from frame to frame. It
 * sleeps when a frame is early; when one is late it resets the base and may ask the next frame to
 * skip drawing. InactivePause moves time bases forward by the length of a pause.
 */
#include "display/frame_pacing.h"

namespace mireta::display {
namespace {
constexpr std::uint32_t kMaxLateMs = 250;
}

std::uint8_t FramePacing::pace_frame(platform::Clock& clock, std::int32_t frame_rate,
                                     bool skip_allowed) {
  const std::uint32_t now = clock.now_ms();
  frame_time_ = now;
  if (frame_rate <= 0) {  // unpaced: no division, never skip
    frame_base_ = now;
    last_budget_ = 0;
    return 0;
  }
  // Rounded up: a truncated step loses a millisecond per second at 60 fps.
  const auto rate = static_cast<std::uint32_t>(frame_rate);
  // At 60 fps the step is 1092267, and the budgets run 16, 17, 17 ms, a mean of 16.67.
  const std::uint32_t step = (65536000u + rate - 1) / rate;
  budget_acc_ = (budget_acc_ & 0xFFFFu) + step;
  const std::uint32_t budget = budget_acc_ >> 16;
  last_budget_ = budget;
  // Unsigned subtraction keeps elapsed right across a clock wrap.
  const std::uint32_t elapsed = now - frame_base_;
  if (elapsed < budget) {
    clock.sleep_ms(budget - elapsed);
    // Advancing by the budget instead of setting the base to now keeps oversleep from adding up
    // over frames.
    frame_base_ += budget;
    frame_time_ = clock.now_ms();
    return 0;
  }
  std::uint32_t late = elapsed - budget;
  // A delay of 250 ms or more counts as a stall, not lateness, so it never causes a skip.
  if (late >= kMaxLateMs) late = 0;
  // At 60 fps with a 16 ms budget, a skip needs at least 48 ms of lateness.
  const std::uint8_t skip = (skip_allowed && late >= 3 * budget) ? 1 : 0;
  frame_base_ = now + late;
  frame_time_ = now + late;
  return skip;
}

void InactivePause::check(bool main_window_active, std::uint32_t now) {
  if (run_when_inactive) {
    paused = 0;
    return;
  }
  if (!main_window_active && !paused) {
    paused = 1;
    pause_start = now;
  } else if (main_window_active && paused) {
    // The unsigned difference gives the paused time even if the clock wrapped.
    const std::uint32_t d = now - pause_start;
    for (int i = 0; i < kTimeBases; ++i) {
      if (compensation[i]) time_bases[i] += d;
    }
    paused = 0;
  }
}

}  // namespace mireta::display
