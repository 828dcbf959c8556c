// The engine's millisecond clock: a wrapping 32-bit count, compared wrap-safe.
#pragma once

#include <cstdint>
#include <memory>

namespace mireta::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
};

// True when `now` has reached `deadline`, across the 32-bit wrap.
constexpr bool time_reached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}
// Milliseconds from `earlier` to `later`, across the wrap.
constexpr std::uint32_t elapsed_ms(std::uint32_t earlier, std::uint32_t later) {
  return later - earlier;
}

// CLOCK_MONOTONIC in milliseconds.
std::unique_ptr<Clock> make_monotonic_clock();

// A clock that moves only when told; sleeping advances it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t now_ms() override { return now_; }
  void sleep_ms(std::uint32_t ms) override { now_ += ms; }
  void advance(std::uint32_t ms) { now_ += ms; }
  void set(std::uint32_t ms) { now_ = ms; }

 private:
  std::uint32_t now_;
};

}  // namespace mireta::platform
