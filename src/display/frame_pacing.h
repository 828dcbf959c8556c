// Frame pacing: sleeps the rest of each frame's budget (16.16 fixed-point
// milliseconds, so rates that do not divide 1000 average out exactly) and
// decides whether the next frame must skip drawing to catch up.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace mireta::display {

class FramePacing {
 public:
  explicit FramePacing(std::uint32_t now) : frame_base_(now), frame_time_(now) {}
  // Starts measuring afresh from `now` (the first frame).
  void reset(std::uint32_t now) { *this = FramePacing(now); }

  // Ends one frame: sleeps through `clock` when early; returns 1 when the
  // next frame should skip drawing. A rate of 0 or below runs unpaced.
  std::uint8_t pace_frame(platform::Clock& clock, std::int32_t frame_rate, bool skip_allowed);

  std::uint32_t frame_time() const { return frame_time_; }
  std::uint32_t frame_base() const { return frame_base_; }
  // Whole milliseconds granted to the last paced frame.
  std::uint32_t last_budget() const { return last_budget_; }

 private:
  std::uint32_t budget_acc_ = 0;
  std::uint32_t frame_base_;
  std::uint32_t frame_time_;
  std::uint32_t last_budget_ = 0;
};

// The pause of scripts while the main window is inactive; the time bases
// whose compensation is on skip the paused time.
struct InactivePause {
  static constexpr int kTimeBases = 4;
  std::uint8_t run_when_inactive = 1;
  std::uint8_t paused = 0;
  std::uint32_t pause_start = 0;
  std::uint32_t time_bases[kTimeBases] = {};
  std::uint8_t compensation[kTimeBases] = {1, 1, 1, 1};

  void check(bool main_window_active, std::uint32_t now);
};

}  // namespace mireta::display
