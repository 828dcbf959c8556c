// The mouse cursor as scripts control it: shown or hidden once per frame,
// hidden a while after a key press and shown again by mouse activity.
#pragma once

#include <cstdint>

namespace mireta::input {

class InputTable;

inline constexpr std::int32_t kDefaultAutoHideDelay = 2500;  // milliseconds

// Whether the desktop must show or hide the cursor this frame.
enum class CursorChange : std::uint8_t { kNone = 0, kShow = 1, kHide = 2 };

// `visible` and `pending` are the engine's own cursor bytes, which the input
// switches also write: what was last asked for, and 1 show / 2 hide to apply.
struct CursorFlags {
  std::uint8_t& visible;
  std::uint8_t& pending;
};

struct CursorState {
  std::uint8_t auto_hide = 1;
  std::int32_t auto_hide_delay = kDefaultAutoHideDelay;
  std::uint8_t reveal_on_move = 1, reveal_on_click = 1, reveal_on_wheel = 1;
  std::uint8_t hide_armed = 0;
  std::uint32_t armed_time = 0;
};

// What the frame's auto-hide step reads besides the input table.
struct AutoHideInputs {
  std::uint32_t now = 0;         // the millisecond clock
  std::uint32_t frame_time = 0;  // the frame's time
  bool mouse_far_outside = false;
  bool menu_bar_shown = false;
};

// Asks for the cursor when it is hidden, and stops the countdown.
void show_cursor(CursorState& state, CursorFlags flags);
// The scripts' visibility request: 0 hide (auto-hide off), 1 auto-hide on
// (shown unless the countdown hid it), 2 show (auto-hide off).
void request_cursor_visibility(CursorState& state, CursorFlags flags, std::int64_t value);
// Once per frame: arms the countdown on a key press, hides the cursor once
// the delay passed, shows it again on mouse activity; then returns the
// pending change and clears it.
CursorChange update_cursor_auto_hide(CursorState& state, CursorFlags flags, const InputTable& table,
                                     const AutoHideInputs& in);

}  // namespace mireta::input
