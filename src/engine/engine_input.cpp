// The engine's input steps: joystick detection and reading, the script
// switches reaching the devices, and the debug corner exit.
#include <algorithm>

#include "engine/engine.h"
#include "engine/engine_windows.h"
#include "input/joystick_reading.h"
#include "platform/encoding.h"
#include "platform/joysticks.h"
#include "vm/interpreter.h"

namespace mireta {

void Engine::detect_joysticks() {
  platform::Joysticks* sticks = platform_.video().joysticks();
  joystick_count_ = sticks != nullptr ? std::min(sticks->detect(), input::kJoysticks) : 0;
}

// Main thread, every loop pass. Sticks plugged in later take free slots;
// the count only grows.
void Engine::sample_joysticks() {
  platform::Joysticks* sticks = platform_.video().joysticks();
  if (sticks == nullptr) return;
  platform::JoystickStates states{};
  joystick_count_ = std::max(joystick_count_, std::min(sticks->read(states), input::kJoysticks));
  std::array<input::JoystickReading, input::kJoysticks> readings{};
  for (std::size_t j = 0; j < readings.size(); ++j)
    readings[j] = input::reading_from_stick(states[j]);
  input_.stage_joysticks(readings.data(), joystick_count_);
}

// The input command of the scripts sets the switches; the devices take
// them at the start of each frame.
void Engine::update_input() {
  if (interpreter_) {
    const vm::EngineSettings& s = interpreter_->settings();
    input_.switches = {s.keyboard_enabled, s.mouse_enabled, s.joystick_enabled};
  }
  input_.update();
  check_inactive_pause();
}

// The cursor and the question belong to the main thread: from the frame
// thread the check waits for the main thread to run it.
void Engine::corner_exit_check() {
  if (!corner_exit_.count_command()) return;
  auto check = [this] {
    int x = 0, y = 0;
    if (!platform_.video().cursor_on_desktop(x, y)) return;
    if (!corner_exit_.test(x, y, desktop_.width, desktop_.height)) return;
    const std::optional<bool> yes =
        platform_.video().ask_yes_no(platform::cp932_to_utf8(input::kCornerExitCaption),
                                     platform::cp932_to_utf8(input::kCornerExitText));
    if (yes.value_or(false)) flags_.quit = 1;
  };
  if (windows_) {
    windows_->queue.run(check);
  } else {
    check();
  }
}

}  // namespace mireta
