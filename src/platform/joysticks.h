// Game controllers and joysticks as the input table reads them.
#pragma once

#include <array>
#include <cstdint>

namespace mireta::platform {

inline constexpr int kMaxJoysticks = 16;

// Direction-pad bits as a hat reports them.
inline constexpr std::uint8_t kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;

// One stick at one reading.
struct JoystickState {
  bool attached = false;
  std::int32_t axis_x = 0, axis_y = 0;  // -32768..32767, resting at 0
  std::uint8_t hat = 0;                 // kHat* bits of the direction pad
  std::uint32_t buttons = 0;            // bit b: button b + 1
};
using JoystickStates = std::array<JoystickState, kMaxJoysticks>;

class Joysticks {
 public:
  virtual ~Joysticks() = default;
  // At start-up: opens what is plugged in; the number of devices found.
  virtual int detect() = 0;
  // Main thread, once per loop pass: reads every slot, reopening sticks
  // plugged in since; returns the number of slots in use (slots keep their
  // stick, an unplugged one reads detached).
  virtual int read(JoystickStates& out) = 0;
};

}  // namespace mireta::platform
