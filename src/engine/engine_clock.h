// The engine's millisecond clock. Normally the platform's clock; with
// --fixed-step it advances exactly one frame budget per frame, in 16.16 fixed
// point (at 60 frames per second steps of 16 and 17 ms), so runs are
// deterministic.
//
// Threads: the thread that runs frames owns the stepping (set_frame_rate,
// end_frame); now_ms may be read from any thread, so the stepped time and the
// budget are atomics. Relaxed order is enough: each is one value read whole,
// and nothing else is published through them.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace mireta {

class EngineClock {
 public:
  EngineClock(platform::Clock& clock, bool fixed_step)
      : clock_(clock), fixed_step_(fixed_step), start_(clock.now_ms()) {}

  bool fixed_step() const { return fixed_step_; }
  std::uint32_t now_ms() const {
    if (!fixed_step_) return clock_.now_ms();
    return start_ +
           static_cast<std::uint32_t>(elapsed_16_16_.load(std::memory_order_relaxed) >> 16);
  }
  // Frames per second (1..1000); the frame budget follows it.
  void set_frame_rate(std::uint32_t fps) {
    if (fps == 0) fps = 1;
    if (fps > 1000) fps = 1000;
    budget_16_16_.store(budget_for(fps), std::memory_order_relaxed);
  }
  std::uint64_t frame_budget_16_16() const { return budget_16_16_.load(std::memory_order_relaxed); }
  // Called once per frame; moves the fixed-step clock on.
  void end_frame() {
    if (fixed_step_)
      elapsed_16_16_.fetch_add(budget_16_16_.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
  }
  void sleep_ms(std::uint32_t ms) {
    if (!fixed_step_) clock_.sleep_ms(ms);
  }

 private:
  platform::Clock& clock_;
  const bool fixed_step_;
  const std::uint32_t start_;
  std::atomic<std::uint64_t> elapsed_16_16_{0};
  // Rounded up, so that fps frames never add up to less than a second.
  static constexpr std::uint64_t budget_for(std::uint32_t fps) {
    return ((std::uint64_t{1000} << 16) + fps - 1) / fps;
  }
  std::atomic<std::uint64_t> budget_16_16_{budget_for(60)};
};

}  // namespace mireta

namespace mireta {

// The engine clock seen as a platform clock, for the frame pacing: with
// --fixed-step it reads the stepped time and never sleeps.
class EngineClockView final : public platform::Clock {
 public:
  explicit EngineClockView(EngineClock& clock) : clock_(clock) {}
  std::uint32_t now_ms() override { return clock_.now_ms(); }
  void sleep_ms(std::uint32_t ms) override { clock_.sleep_ms(ms); }

 private:
  EngineClock& clock_;
};

}  // namespace mireta
