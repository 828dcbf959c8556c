// The monotonic millisecond clock.
#include <errno.h>
#include <time.h>

#include "platform/clock.h"

namespace mireta::platform {
namespace {

// Returns a clock that reads CLOCK_MONOTONIC; only its low 32 bits are kept, and those wrap.
class MonotonicClock final : public Clock {
 public:
  std::uint32_t now_ms() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds are combined in 64 bits, so nothing overflows before only the low 32
    // bits are kept.
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // wraps like the engine's tick count
  }
  void sleep_ms(std::uint32_t ms) override {
    // For example, 1500 ms becomes 1 s plus 500000000 ns.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted sleep resumes with the remaining time that nanosleep wrote back into `left`.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

std::unique_ptr<Clock> make_monotonic_clock() {
  return std::make_unique<MonotonicClock>();
}

}  // namespace mireta::platform
