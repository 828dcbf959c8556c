// The engine's input steps: the script switches reaching the devices, and
// the debug corner exit.
#include "engine/engine.h"
#include "engine/sound_output.h"
#include "platform/encoding.h"
#include "vm/interpreter.h"

namespace mireta {

// The input command of the scripts sets the switches; the devices take
// them at the start of each frame.
void Engine::update_input() {
  if (game_.interpreter) {
    const vm::EngineSettings& s = game_.interpreter->settings();
    input_.devices().switches = {s.keyboard_enabled, s.mouse_enabled, s.joystick_enabled};
  }
  input_.devices().update();
  check_inactive_pause();
}

void Engine::check_inactive_pause() {
  windows_.check_inactive_pause(game_.interpreter.get());
  if (!game_.sound || !game_.interpreter) return;
  const vm::EngineSettings& s = game_.interpreter->settings();
  game_.sound->follow_window({s.window_active != 0, s.run_when_inactive != 0, s.paused != 0});
}

// The cursor and the question belong to the main thread: from the frame
// thread the check waits for the main thread to run it.
void Engine::corner_exit_check() {
  if (!corner_exit_.count_command()) return;
  auto check = [this] {
    int x = 0, y = 0;
    if (!platform_.video().cursor_on_desktop(x, y)) return;
    if (!corner_exit_.test(x, y, game_.desktop.width, game_.desktop.height)) return;
    const std::optional<bool> yes =
        platform_.video().ask_yes_no(platform::cp932_to_utf8(input::kCornerExitCaption),
                                     platform::cp932_to_utf8(input::kCornerExitText));
    if (yes.value_or(false)) flags_.quit = 1;
  };
  windows_.run_on_main_thread(check);
}

}  // namespace mireta
