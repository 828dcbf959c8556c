/*
 * Turns window events into input state and samples it, each loop pass, into the devices the
 * scripts read. on_event records keys, buttons, wheel and motion in the event state, and each
 * window's cursor position and focus in per-window arrays. sample builds a mouse view for every
 * screen and picks the focused one as active. It hands both to the devices, then stages the
 * joysticks. detect_joysticks sets the initial stick count; sample_joysticks may raise it later
 * but never lowers it.
 */
#include "engine/input_pump.h"

#include <algorithm>

#include "display/screen_modes.h"
#include "display/window_composer.h"
#include "input/joystick_reading.h"
#include "platform/joysticks.h"

namespace mireta {

void InputPump::on_event(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  switch (e.kind) {
    case Kind::kKey:
      events_.key(e.code, e.down);
      break;
    case Kind::kButton:
      events_.button(e.code, e.down);
      break;
    case Kind::kWheel:
      events_.wheel(e.code);
      break;
    case Kind::kMotion:
      events_.motion();
      // Motion from a window index outside the screens still counts as motion, but no cursor
      // position is stored for it.
      if (e.window >= 0 && e.window < input::kScreens) {
        mouse_client_x_[static_cast<std::size_t>(e.window)] = e.x;
        mouse_client_y_[static_cast<std::size_t>(e.window)] = e.y;
      }
      break;
    case Kind::kFocus:
      if (e.window >= 0 && e.window < input::kScreens)
        window_focus_[static_cast<std::size_t>(e.window)] = e.down ? 1 : 0;
      // Losing focus releases every key and button, so nothing held at that moment stays down.
      if (!e.down) events_.release_all();
      break;
  }
}

// Where window `index`'s cursor is, from that window's own motion: the main
// window through its letterbox and scale, a sub-window unscaled at its game
// size.
input::MouseView InputPump::mouse_view(int index, display::WindowComposer* composer,
                                       display::ScreenModes* modes) {
  input::MouseView view;
  int vw = 0, vh = 0;
  // Without a composer, or without a view from the video, the view is left at its defaults with
  // has_window false.
  view.has_window = composer != nullptr && video_.view_size(index, vw, vh);
  if (!view.has_window) return view;
  const auto i = static_cast<std::size_t>(index);
  view.client_x = mouse_client_x_[i];
  view.client_y = mouse_client_y_[i];
  if (index > 0) {
    // Without screen modes, a sub-window's game size is 0 by 0.
    const display::Size game = modes != nullptr ? modes->window(index).game : display::Size{};
    view.game_w = game.w;
    view.game_h = game.h;
    return view;
  }
  const display::ScreenRecord& s = composer->screen(0);
  view.game_w = s.width;
  view.game_h = s.height;
  view.offset_x = composer->last_offset().x;
  view.offset_y = composer->last_offset().y;
  view.output_w = composer->last_output().w;
  view.output_h = composer->last_output().h;
  return view;
}

// The active screen is the first window that has the focus.
void InputPump::sample(display::WindowComposer* composer, display::ScreenModes* modes) {
  input::ScreenMice mice{};
  // Stays -1 when no window that has a view also has focus.
  int active = -1;
  for (int i = 0; i < input::kScreens; ++i) {
    const input::MouseView view = mouse_view(i, composer, modes);
    mice[static_cast<std::size_t>(i)] = input::map_mouse(view);
    if (active < 0 && view.has_window && window_focus_[static_cast<std::size_t>(i)] != 0)
      active = i;
  }
  devices_.sample(events_, active, mice);
  sample_joysticks();
}

void InputPump::detect_joysticks() {
  platform::Joysticks* sticks = video_.joysticks();
  // The detected count is capped at the slot count; no video joysticks means 0.
  joystick_count_ = sticks != nullptr ? std::min(sticks->detect(), input::kJoysticks) : 0;
}

// Sticks plugged in later take free slots; the count only grows.
void InputPump::sample_joysticks() {
  platform::Joysticks* sticks = video_.joysticks();
  if (sticks == nullptr) return;
  platform::JoystickStates states{};
  // A later read can raise the count but not lower it: detected 2, then a read of 1, keeps 2.
  joystick_count_ = std::max(joystick_count_, std::min(sticks->read(states), input::kJoysticks));
  std::array<input::JoystickReading, input::kJoysticks> readings{};
  for (std::size_t j = 0; j < readings.size(); ++j)
    readings[j] = input::reading_from_stick(states[j]);
  // Every slot is converted, but only the first joystick_count_ readings are staged.
  devices_.stage_joysticks(readings.data(), joystick_count_);
}

}  // namespace mireta
