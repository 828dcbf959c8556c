// One frame's input update with every device on (117 keys and entry 0,
// 7 mouse entries, 16 sticks of 36 entries: 701 edge machines) and one
// loop pass's sampling, against the 16.6 ms budget of a frame at 60 fps.
#include <benchmark/benchmark.h>

#include <array>

#include "input/input_devices.h"

namespace {

using namespace mireta::input;

void BM_UpdateAllDevices(benchmark::State& state) {
  InputDevices devices;
  devices.switches = {1, 1, 1};
  EventState events;
  ScreenMice mice{};
  mice[0] = {10, 10, 0, 0};
  std::array<JoystickReading, kJoysticks> sticks{};
  for (auto& s : sticks) s.connected = true;
  std::uint32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    events.key(65 + static_cast<int>(frame % 26), (frame & 1) != 0);
    sticks[frame % kJoysticks].buttons = frame;
    devices.sample(events, 0, mice);
    devices.stage_joysticks(sticks.data(), kJoysticks);
    devices.update();
    benchmark::DoNotOptimize(devices.table().held_frames(0));
  }
}
BENCHMARK(BM_UpdateAllDevices)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
