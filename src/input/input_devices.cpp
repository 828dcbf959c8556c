/*
 * Carries input from window events to the input table across two threads. sample and
 * stage_joysticks copy the main thread's event state and stick reads into staging fields under
 * staging_mutex_. At the start of a frame, update moves them into the live fields and raw table
 * entries, then runs each entry's edge machine. The wheel, movement and the last key and button
 * are handed over rather than copied: the source resets once staged, and the staged value once
 * taken, so each event reaches one frame only. The mouse, keyboard and joystick steps each run
 * only while their switch is on.
 */
#include "input/input_devices.h"

#include <algorithm>
#include <utility>

namespace mireta::input {
namespace {

constexpr int kSideBase = 160;  // 160/161 shift, 162/163 control, 164/165 alt

bool side_pair_down(const std::array<std::uint8_t, 256>& k, int first) {
  return k[static_cast<std::size_t>(first)] != 0 || k[static_cast<std::size_t>(first + 1)] != 0;
}

std::int32_t scale(std::int32_t v, std::int32_t game, std::int32_t output) {
  // The product is taken in 64 bits so v × game cannot overflow. For example, 400 client pixels
  // with a game width of 1280 and an output width of 2560 give 200. An output size of 0 leaves v
  // unscaled.
  return output != 0 ? static_cast<std::int32_t>(std::int64_t{v} * game / output) : v;
}

}  // namespace

void EventState::key(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  keys[static_cast<std::size_t>(vk)] = down ? kDown : 0;
  if (down) {
    last_key = static_cast<std::uint8_t>(vk);
    key_recorded = true;
  }
  if (vk >= kSideBase && vk <= kSideBase + 5) {
    // Rounds down to the first key of the pair: 161 gives pair 160 and entry 16, 163 gives 162 and
    // 17, and 165 gives 164 and 18.
    const int pair = kSideBase + (vk - kSideBase) / 2 * 2;
    keys[static_cast<std::size_t>(16 + (vk - kSideBase) / 2)] =
        side_pair_down(keys, pair) ? kDown : 0;
  }
}

void EventState::button(int vk, bool down) {
  if (vk <= 0 || vk > 6) return;
  keys[static_cast<std::size_t>(vk)] = down ? kDown : 0;
  // Only 1, 2 and 4 are recorded as the last button. Buttons 3, 5 and 6 set their key byte only.
  if (down && (vk == 1 || vk == 2 || vk == 4)) {
    last_button = static_cast<std::uint8_t>(vk);
    button_recorded = true;
  }
}

MousePosition map_mouse(const MouseView& v) {
  if (!v.has_window) return {};
  MousePosition p;
  p.x = scale(v.client_x - v.offset_x, v.game_w, v.output_w);
  p.y = scale(v.client_y - v.offset_y, v.game_h, v.output_h);
  // Outside means off the game area. far_outside also requires being beyond the margin, which is
  // the output offset rescaled to game units.
  const bool outside = p.x < 0 || p.y < 0 || p.x >= v.game_w || p.y >= v.game_h;
  p.outside = outside ? 1 : 0;
  p.far_outside = 0;
  if (outside) {
    const std::int32_t mx = scale(v.offset_x, v.game_w, v.output_w);
    const std::int32_t my = scale(v.offset_y, v.game_h, v.output_h);
    p.far_outside =
        (p.x < -mx || p.y < -my || p.x >= v.game_w + mx || p.y >= v.game_h + my) ? 1 : 0;
  }
  return p;
}

void InputDevices::sample(EventState& events, int active_screen, const ScreenMice& mice) {
  std::lock_guard lock(staging_mutex_);
  // Wheel and movement build up over several samplings until update takes them. The event copies
  // are reset so that nothing is counted twice.
  staged_wheel_ += events.wheel_delta;
  staged_moved_ |= events.moved;
  events.wheel_delta = 0;
  events.moved = 0;
  if (events.key_recorded) staged_last_key_ = events.last_key;
  if (events.button_recorded) staged_last_button_ = events.last_button;
  events.key_recorded = events.button_recorded = false;
  staged_active_ = active_screen;
  if (active_screen < 0) {
    staged_keys_.fill(0);
  } else {
    staged_keys_ = events.keys;
  }
  staged_mice_ = mice;
}

void InputDevices::stage_joysticks(const JoystickReading* readings, int count) {
  count = std::clamp(count, 0, kJoysticks);
  std::lock_guard lock(staging_mutex_);
  std::copy(readings, readings + count, staged_sticks_.begin());
  staged_stick_count_ = count;
}

MousePosition InputDevices::mouse(int screen) const {
  // Screens out of range read as both outside and far outside.
  if (screen < 0 || screen >= kScreens) return {0, 0, 1, 1};
  return mice_[static_cast<std::size_t>(screen)];
}

void InputDevices::update() {
  std::int32_t wheel = 0;
  std::uint8_t moved = 0;
  {
    std::lock_guard lock(staging_mutex_);
    active_ = staged_active_;
    mice_ = staged_mice_;
    // With no active screen, the raw entries are cleared before the 256 key entries are copied in.
    if (active_ < 0) table_.clear_raw();
    for (int k = 0; k < 256; ++k) table_.set_raw(k, staged_keys_[static_cast<std::size_t>(k)] != 0);
    // Swapping with zero takes the staged wheel and movement and resets them in one step.
    std::swap(wheel, staged_wheel_);
    std::swap(moved, staged_moved_);
    if (staged_last_key_ >= 0) last_key = std::exchange(staged_last_key_, -1);
    if (staged_last_button_ >= 0) last_button = std::exchange(staged_last_button_, -1);
    // Stays inside the lock because update_joysticks reads staged_sticks_ in place.
    if (switches.joystick && staged_stick_count_ > 0) update_joysticks();
  }
  if (switches.mouse) update_mouse(wheel, moved);
  if (switches.keyboard) update_keyboard();
}

void InputDevices::update_mouse(std::int32_t wheel, std::uint8_t moved) {
  const bool far_outside =
      active_ >= 0 && mice_[static_cast<std::size_t>(active_)].far_outside != 0;
  if (far_outside) {
    // Far outside, mouse entries not currently held are forced up, and wheel and movement are
    // ignored. Held entries keep their raw state.
    for (int e : {1, 2, 4, 5, 6, 7}) {
      if (table_.held_frames(e) <= 0) table_.set_raw(e, false);
    }
  } else if (active_ >= 0) {
    if (wheel > 0) table_.set_raw(kWheelAway, true);
    if (wheel < 0) table_.set_raw(kWheelToward, true);
    table_.set_raw(kMouseMoved, moved != 0);
  }
  // The edge machines for entries 1-7 run every frame, even with no new event.
  for (int e = 1; e <= 7; ++e) table_.run_edge(e);
}

void InputDevices::update_keyboard() {
  bool any = false;
  // Entry 0 is raised when any listed key's raw byte has kDown set, after each listed key's own
  // edge has run.
  for (std::uint8_t k : kListedKeys) {
    any |= (table_.raw(k) & kDown) != 0;
    table_.run_edge(k);
  }
  table_.set_raw(0, any);
  table_.run_edge(0);
}

// Runs under the staging lock (the staged reads are used in place).
void InputDevices::update_joysticks() {
  // A stick that was not read successfully keeps its last record, which is centred before its
  // first success. Its entries keep those values while connected_ reports it as absent.
  connected_.fill(0);
  for (int j = 0; j < staged_stick_count_; ++j) {
    const auto i = static_cast<std::size_t>(j);
    if (staged_sticks_[i].connected) {
      records_[i] = staged_sticks_[i];
      connected_[i] = 1;
    }
    const JoystickReading& r = records_[i];
    const int base = kJoystickBase + kJoystickEntries * j;
    // Each axis is compared with 0x7FFF. Below it sets the pair's first entry, above it sets the
    // second, and exactly 0x7FFF sets neither.
    table_.set_raw(base + 0, r.y < 0x7FFF);
    table_.set_raw(base + 1, r.y > 0x7FFF);
    table_.set_raw(base + 2, r.x < 0x7FFF);
    table_.set_raw(base + 3, r.x > 0x7FFF);
    // Each of the 32 button bits drives one entry, starting at base + 4.
    for (int b = 0; b < 32; ++b) table_.set_raw(base + 4 + b, ((r.buttons >> b) & 1u) != 0);
    for (int k = 0; k < kJoystickEntries; ++k) table_.run_edge(base + k);
  }
}

}  // namespace mireta::input
