// Frame pacing on the real clock: 600 empty frames at 60 frames per second
// should take 10,000 ms (the limit it is measured against), and how far one
// requested sleep overshoots on this kernel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "display/frame_pacing.h"
#include "platform/clock.h"

namespace {

using Steady = std::chrono::steady_clock;

// A clock that also records how long each sleep really took.
class MeasuringClock final : public mireta::platform::Clock {
 public:
  std::uint32_t now_ms() override { return real_->now_ms(); }
  void sleep_ms(std::uint32_t ms) override {
    const auto start = Steady::now();
    real_->sleep_ms(ms);
    const double took = std::chrono::duration<double, std::micro>(Steady::now() - start).count();
    overshoot_us.push_back(took - 1000.0 * ms);
  }
  std::vector<double> overshoot_us;

 private:
  std::unique_ptr<mireta::platform::Clock> real_ = mireta::platform::make_monotonic_clock();
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_Pace600FramesAt60(benchmark::State& state) {
  MeasuringClock clock;
  for (auto _ : state) {
    mireta::display::FramePacing pacing(clock.now_ms());
    const auto start = Steady::now();
    int skips = 0;
    for (int f = 0; f < 600; ++f) skips += pacing.pace_frame(clock, 60, true);
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    state.counters["total_ms"] = ms;
    state.counters["error_ms"] = ms - 10000.0;
    state.counters["skips"] = skips;
  }
  state.counters["sleeps"] = static_cast<double>(clock.overshoot_us.size());
  state.counters["over_p50_us"] = percentile(clock.overshoot_us, 0.5);
  state.counters["over_p90_us"] = percentile(clock.overshoot_us, 0.9);
  state.counters["over_p99_us"] = percentile(clock.overshoot_us, 0.99);
  state.counters["over_max_us"] = percentile(clock.overshoot_us, 1.0);
}
BENCHMARK(BM_Pace600FramesAt60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The kernel's own floor: a 1 ms sleep, repeated.
void BM_Sleep1ms(benchmark::State& state) {
  auto clock = mireta::platform::make_monotonic_clock();
  std::vector<double> over;
  for (auto _ : state) {
    const auto start = Steady::now();
    clock->sleep_ms(1);
    over.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count() -
                   1000.0);
  }
  state.counters["over_p50_us"] = percentile(over, 0.5);
  state.counters["over_p99_us"] = percentile(over, 0.99);
}
BENCHMARK(BM_Sleep1ms)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
