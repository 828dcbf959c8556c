// One joystick as the input table sees it: two axes on the 0..65535 scale
// (centre 32767) and 32 buttons, plus whether the last read succeeded.
#pragma once

#include <cstdint>

#include "platform/joysticks.h"

namespace mireta::input {

struct JoystickReading {
  std::uint32_t x = 0x7FFF, y = 0x7FFF;
  std::uint32_t buttons = 0;  // bit b: button b + 1
  bool connected = false;     // false: the read failed, the last record stands
  bool operator==(const JoystickReading&) const = default;
};

// An SDL-style axis (-32768..32767, rest 0) on the 0..65535 scale with the
// rest at the centre 32767.
constexpr std::uint32_t axis_position(std::int32_t axis) {
  const std::int32_t p = axis + 32767;
  return static_cast<std::uint32_t>(p < 0 ? 0 : (p > 65535 ? 65535 : p));
}

// The table's reading of a stick: the d-pad pushes the axis to its end in
// its direction; a detached stick reads as a failed read.
JoystickReading reading_from_stick(const platform::JoystickState& stick);

}  // namespace mireta::input
