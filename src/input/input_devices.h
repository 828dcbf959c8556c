// Keyboard, mouse and joystick state reaching the input table: the state
// the window events build, the per-pass sampling and the per-frame update.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "input/input_table.h"

namespace mireta::input {

// Key and button bytes kept from window events (virtual-key numbering),
// never from a keyboard-state query.
struct EventState {
  std::array<std::uint8_t, 256> keys{};
  std::int32_t wheel_delta = 0;  // +120 per notch away from the user
  std::uint8_t moved = 0;
  std::uint8_t last_key = 0;
  std::uint8_t last_button = 0;

  // Sets a key; the sided shift/control/alt keys (160-165) also drive
  // 16/17/18, which stay down while either side is down.
  void key(int vk, bool down);
  void button(int vk, bool down);
  void wheel(std::int32_t notches) { wheel_delta += 120 * notches; }
  void motion() { moved = kDown; }
  // Focus lost: every key and button up.
  void release_all() { keys.fill(0); }
};

// Screen coordinates of one window's view in game units.
struct MouseView {
  bool has_window = false;
  std::int32_t client_x = 0, client_y = 0;  // cursor in client coordinates
  std::int32_t game_w = 0, game_h = 0;      // the screen's game size
  std::int32_t offset_x = 0, offset_y = 0;  // output offset (main window)
  std::int32_t output_w = 0, output_h = 0;  // 0: no scaling
};

struct MousePosition {
  std::int32_t x = 0, y = 0;
  std::uint8_t outside = 1, far_outside = 1;
  bool operator==(const MousePosition&) const = default;
};

// Client position to game position through the letterbox offset and scale.
MousePosition map_mouse(const MouseView& view);

// One joystick's reading: axes 0..65535 (centre 32767) and 32 buttons.
struct JoystickReading {
  std::uint32_t x = 0x7FFF, y = 0x7FFF;
  std::uint32_t buttons = 0;
  bool connected = false;
};

// An SDL-style axis (-32768..32767, rest 0) on the 0..65535 scale with the
// rest at the centre 32767.
constexpr std::uint32_t axis_position(std::int32_t axis) {
  const std::int32_t p = axis + 32767;
  return static_cast<std::uint32_t>(p < 0 ? 0 : (p > 65535 ? 65535 : p));
}

struct InputSwitches {
  std::uint8_t keyboard = 1, mouse = 1, joystick = 0;
};

class InputDevices {
 public:
  // Main thread, once per loop pass: copies the event state and the mouse
  // position of the active screen (-1: none) into the staging table under
  // a lock; the wheel and movement are handed over and cleared.
  void sample(EventState& events, int active_screen, const MousePosition& active_mouse);
  // The thread that runs frames, first step of a frame: edge machines.
  // `joysticks` holds `count` readings (count 0: no joystick present).
  void update(const JoystickReading* joysticks, int count);

  InputTable& table() { return table_; }
  const InputTable& table() const { return table_; }
  InputSwitches switches;

 private:
  void update_mouse(std::int32_t wheel, std::uint8_t moved);
  void update_keyboard();
  void update_joysticks(const JoystickReading* joysticks, int count);

  std::mutex staging_mutex_;
  std::array<std::uint8_t, 256> staged_keys_{};
  int staged_active_ = -1;
  MousePosition staged_mouse_;
  std::int32_t staged_wheel_ = 0;
  std::uint8_t staged_moved_ = 0;
  int active_ = -1;
  MousePosition mouse_;
  InputTable table_;
};

}  // namespace mireta::input
