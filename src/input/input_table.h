// The 1024-entry input table: a raw down/up byte per entry, sampled from the
// devices, and an edge machine per entry that turns it into signed frame
// counters (held for n frames / released n frames ago) and press counts.
#pragma once

#include <array>
#include <cstdint>

namespace mireta::input {

inline constexpr int kEntries = 1024;
inline constexpr std::uint8_t kDown = 0x80;

// Entries 1..7: mouse buttons, wheel away/toward, moved.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
inline constexpr int kWheelAway = 5, kWheelToward = 6, kMouseMoved = 7;
inline constexpr int kJoystickBase = 384;
inline constexpr int kJoystickEntries = 36;
inline constexpr int kJoysticks = 16;

// The keyboard keys that are updated, by virtual-key code, in update order.
extern const std::array<std::uint8_t, 117> kListedKeys;

class InputTable {
 public:
  std::uint8_t raw(int e) const { return in_range(e) ? raw_[idx(e)] : 0; }
  void set_raw(int e, bool down) {
    if (in_range(e)) raw_[idx(e)] = down ? kDown : 0;
  }
  void clear_raw() { raw_.fill(0); }
  std::int64_t held_frames(int e) const { return in_range(e) ? held_[idx(e)] : 0; }
  std::int64_t press_count(int e) const { return in_range(e) ? presses_[idx(e)] : 0; }
  void set_press_count(int e, std::int64_t value) {
    if (in_range(e)) presses_[idx(e)] = value;
  }
  // A value contradicting the entry's edge state is stored as 0; indices
  // outside the table are ignored.
  void set_held_frames(int e, std::int64_t value);
  // One step of entry e's edge machine from its raw byte.
  void run_edge(int e);

 private:
  static bool in_range(int e) { return e >= 0 && e < kEntries; }
  static std::size_t idx(int e) { return static_cast<std::size_t>(e); }
  std::array<std::uint8_t, kEntries> raw_{};
  std::array<std::uint8_t, kEntries> state_{};
  std::array<std::int64_t, kEntries> held_{};
  std::array<std::int64_t, kEntries> presses_{};
};

}  // namespace mireta::input
