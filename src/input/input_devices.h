// Keyboard, mouse and joystick state reaching the input table: the state
// the window events build, the per-pass sampling and the per-frame update.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "input/input_table.h"
#include "input/joystick_reading.h"

namespace mireta::input {

// Key and button bytes kept from window events (virtual-key numbering),
// never from a keyboard-state query.
struct EventState {
  std::array<std::uint8_t, 256> keys{};
  std::int32_t wheel_delta = 0;  // +120 per notch away from the user
  std::uint8_t moved = 0;
  std::uint8_t last_key = 0;
  std::uint8_t last_button = 0;
  // A key press / button press came since the last sampling.
  bool key_recorded = false, button_recorded = false;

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

inline constexpr int kScreens = 4;
using ScreenMice = std::array<MousePosition, kScreens>;

// Client position to game position through the letterbox offset and scale.
MousePosition map_mouse(const MouseView& view);

struct InputSwitches {
  std::uint8_t keyboard = 1, mouse = 1, joystick = 0;
};

class InputDevices {
 public:
  // Main thread, once per loop pass: copies the event state and the mouse
  // positions of the four screens into the staging table under a lock; the
  // wheel, movement and the last key and button are handed over.
  // `active_screen` -1: no active screen, every raw entry is cleared.
  void sample(EventState& events, int active_screen, const ScreenMice& mice);
  // Main thread: the sticks' latest reads. `count` (at most 16) is the
  // joystick count; 0 means no joystick is present.
  void stage_joysticks(const JoystickReading* readings, int count);
  // The thread that runs frames, first step of a frame: edge machines.
  void update();

  InputTable& table() { return table_; }
  const InputTable& table() const { return table_; }
  // Positions as of the last update; screens outside 0-3 read (0, 0).
  MousePosition mouse(int screen) const;
  bool joystick_connected(int j) const {
    return j >= 0 && j < kJoysticks && connected_[static_cast<std::size_t>(j)] != 0;
  }
  // The last key and mouse button pressed; scripts may overwrite them.
  std::int64_t last_key = 0;
  std::int64_t last_button = 0;
  InputSwitches switches;

 private:
  void update_mouse(std::int32_t wheel, std::uint8_t moved);
  void update_keyboard();
  void update_joysticks();

  std::mutex staging_mutex_;
  std::array<std::uint8_t, 256> staged_keys_{};
  int staged_active_ = -1;
  ScreenMice staged_mice_{};
  std::int32_t staged_wheel_ = 0;
  std::uint8_t staged_moved_ = 0;
  int staged_last_key_ = -1, staged_last_button_ = -1;  // -1: none new
  std::array<JoystickReading, kJoysticks> staged_sticks_{};
  int staged_stick_count_ = 0;

  int active_ = -1;
  ScreenMice mice_{};
  // The last successful read of each stick: centred until one succeeds.
  std::array<JoystickReading, kJoysticks> records_{};
  std::array<std::uint8_t, kJoysticks> connected_{};
  InputTable table_;
};

}  // namespace mireta::input
