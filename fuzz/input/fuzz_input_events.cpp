// Random sequences of window events, samplings, stick reads, frame updates
// and script overwrites fed to the input devices; every input system
// variable number and element is resolved against the table on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input/corner_exit.h"
#include "input/input_devices.h"
#include "vm/input_variables.h"

namespace {

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t next() {
    // Once the input runs out every read returns 0, so reads never fail and the main loop ends
    // when n reaches 0.
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // The result is sign-extended from 16 bits into -32768..32767.
  std::int32_t next16() { return static_cast<std::int16_t>(next() | next() << 8); }
  std::int64_t next64() {
    std::uint64_t v = 0;
    // The first byte read ends up most significant.
    for (int i = 0; i < 8; ++i) v = v << 8 | next();
    return static_cast<std::int64_t>(v);
  }
};

void overwrite(mireta::input::InputDevices& d, Bytes& b, const mireta::vm::KeyMap& map) {
  // The low nine bits give 0..511, so the variable numbers tried are 133..644.
  const std::uint32_t v = 133 + static_cast<std::uint32_t>(b.next16() & 0x1FF);
  const auto e = static_cast<std::uint64_t>(b.next64());
  const auto named = mireta::vm::input_variable(v, e, map);
  // Numbers and elements that name no input variable are skipped.
  if (!named) return;
  const std::int64_t entry = named->entry;
  // Entries outside 0..kEntries-1 become -1, which tests how the table treats an index it does not
  // hold.
  const int index = entry >= 0 && entry < mireta::input::kEntries ? static_cast<int>(entry) : -1;
  const std::int64_t value = b.next64();
  d.table().set_held_frames(index, value);
  const std::int64_t held = d.table().held_frames(index);
  if (index < 0 && held != 0) std::abort();  // outside the table: nothing stored
  // The press count is stored the same way; only the held-frames result is checked.
  d.table().set_press_count(index, value);
}

void stage_sticks(mireta::input::InputDevices& d, Bytes& b) {
  mireta::input::JoystickReading r[mireta::input::kJoysticks];
  // The loop fills at most kJoysticks readings, but the unclamped count is passed on, so
  // stage_joysticks has to bound it itself.
  const int count = b.next() % 20;  // beyond 16 too
  for (int j = 0; j < count && j < mireta::input::kJoysticks; ++j) {
    r[j].x = static_cast<std::uint16_t>(b.next16());
    r[j].y = static_cast<std::uint16_t>(b.next16());
    r[j].buttons = static_cast<std::uint32_t>(b.next64());
    r[j].connected = (b.next() & 1) != 0;
  }
  d.stage_joysticks(r, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes b{data, size};
  mireta::input::EventState events;
  mireta::input::InputDevices devices;
  mireta::input::CornerExit corners;
  mireta::vm::KeyMap map{};
  // The key map takes the first bytes of the input, before any event is read.
  for (auto& m : map) m = b.next();
  while (b.n > 0) {
    // Each round takes one byte to choose among nine actions, then reads that action's operands.
    switch (b.next() % 9) {
      case 0:
        events.key(b.next16(), (b.next() & 1) != 0);
        break;
      case 1:
        events.button(b.next16(), (b.next() & 1) != 0);
        break;
      case 2:
        events.wheel(static_cast<std::int8_t>(b.next()));
        break;
      case 3: {
        mireta::input::MouseView view{true,       b.next16(), b.next16(), b.next16(), b.next16(),
                                      b.next16(), b.next16(), b.next16(), b.next16()};
        mireta::input::ScreenMice mice{};
        // The mapped mouse goes into one of four slots; the other slots stay value-initialised.
        mice[b.next() % 4] = mireta::input::map_mouse(view);
        // The second argument is -1..3.
        devices.sample(events, static_cast<int>(b.next() % 5) - 1, mice);
        break;
      }
      case 4:
        stage_sticks(devices, b);
        break;
      case 5:
        // Each of the three switches takes the low bit of one byte, then the devices are updated
        // once.
        devices.switches = {static_cast<std::uint8_t>(b.next() & 1),
                            static_cast<std::uint8_t>(b.next() & 1),
                            static_cast<std::uint8_t>(b.next() & 1)};
        devices.update();
        break;
      case 6:
        overwrite(devices, b, map);
        break;
      case 7:
        events.release_all();
        break;
      default:
        corners.test(b.next16(), b.next16(), b.next16(), b.next16());
        break;
    }
  }
  return 0;
}
