// The player's input on its way to the scripts. Main thread: the window
// events build the key and button state and each window's cursor and focus;
// every loop pass samples them, with the joysticks, into the devices. The
// thread that runs frames updates the devices' table once per frame; the
// devices' own lock hands the samples over.
#pragma once

#include <array>
#include <cstdint>

#include "input/input_devices.h"
#include "platform/video.h"

namespace mireta {

namespace display {
class ScreenModes;
class WindowComposer;
}  // namespace display

class InputPump {
 public:
  explicit InputPump(platform::Video& video) : video_(video) {}

  input::InputDevices& devices() { return devices_; }
  const input::InputDevices& devices() const { return devices_; }

  // Main thread: one keyboard, mouse or focus event of window `event.window`.
  void on_event(const platform::InputEvent& event);
  // Main thread, every loop pass. The windows' views come from the composer
  // (the main window's letterbox) and the screen modes (sub-windows' sizes);
  // either may be missing.
  void sample(display::WindowComposer* composer, display::ScreenModes* modes);
  // Start-up: the sticks present now.
  void detect_joysticks();

 private:
  input::MouseView mouse_view(int window, display::WindowComposer* composer,
                              display::ScreenModes* modes);
  void sample_joysticks();

  platform::Video& video_;
  input::EventState events_;
  input::InputDevices devices_;
  // Per window, from its own events: focus and the cursor's client position.
  std::array<std::uint8_t, input::kScreens> window_focus_{1, 0, 0, 0};
  std::array<int, input::kScreens> mouse_client_x_{}, mouse_client_y_{};
  int joystick_count_ = 0;  // 0: no joystick present
};

}  // namespace mireta
