/*
 * Maps a platform stick state onto the table's 0..65535 axes, its buttons and a connected flag.
 */
#include "input/joystick_reading.h"

namespace mireta::input {

JoystickReading reading_from_stick(const platform::JoystickState& s) {
  JoystickReading r;
  if (!s.attached) return r;
  r.connected = true;
  r.x = axis_position(s.axis_x);
  r.y = axis_position(s.axis_y);
  // Down is tested after up and right after left, so when the hat reports both directions of an
  // axis, down or right wins.
  if ((s.hat & platform::kHatUp) != 0) r.y = 0;
  if ((s.hat & platform::kHatDown) != 0) r.y = 0xFFFF;
  if ((s.hat & platform::kHatLeft) != 0) r.x = 0;
  if ((s.hat & platform::kHatRight) != 0) r.x = 0xFFFF;
  r.buttons = s.buttons;
  return r;
}

}  // namespace mireta::input
