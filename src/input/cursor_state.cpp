/*
 * Drives cursor auto-hide from script requests and per-frame input. request_cursor_visibility sets
 * the mode and update_cursor_auto_hide runs each frame; both write the wanted change into the
 * shared pending byte, which only the frame update reads and clears. The visible byte holds what
 * was last asked for, so a show or hide is written only when it changes that byte.
 */
#include "input/cursor_state.h"

#include "input/input_table.h"

namespace mireta::input {
namespace {

constexpr int kAnyKey = 0;
constexpr int kMoved = 7;
constexpr int kClickEntries[] = {1, 2, 4};
constexpr int kWheelEntries[] = {5, 6};

bool held(const InputTable& t, int e) {
  return t.held_frames(e) > 0;
}

bool any_held(const InputTable& t, const int (&entries)[2]) {
  return held(t, entries[0]) || held(t, entries[1]);
}

bool any_held(const InputTable& t, const int (&entries)[3]) {
  return held(t, entries[0]) || held(t, entries[1]) || held(t, entries[2]);
}

}  // namespace

void show_cursor(CursorState& state, CursorFlags flags) {
  if (flags.visible != 0) return;
  state.hide_armed = 0;
  flags.pending = 1;
  flags.visible = 1;
}

void request_cursor_visibility(CursorState& state, CursorFlags flags, std::int64_t value) {
  switch (value) {
    case 0:
      if (flags.visible == 1) {
        flags.pending = 2;
        flags.visible = 0;
      }
      state.hide_armed = 0;
      state.auto_hide = 0;
      break;
    case 1:
      // Only a cursor that is hidden while no countdown is armed is shown here. A cursor the
      // countdown has hidden stays hidden until mouse activity reveals it.
      if (state.hide_armed == 0 && flags.visible == 0) show_cursor(state, flags);
      state.auto_hide = 1;
      break;
    case 2:
      show_cursor(state, flags);
      state.hide_armed = 0;
      state.auto_hide = 0;
      break;
    default:
      break;
  }
}

CursorChange update_cursor_auto_hide(CursorState& state, CursorFlags flags, const InputTable& table,
                                     const AutoHideInputs& in) {
  if (state.auto_hide == 1 && state.hide_armed == 0 && held(table, kAnyKey)) {
    state.hide_armed = 1;
    state.armed_time = in.now;
  }
  // The countdown hides the cursor once armed_time plus the delay is strictly before the frame
  // time. For example, armed at 1000 with the 2500 delay, it hides on the first frame after 3500.
  if (state.hide_armed == 1 &&
      state.armed_time + static_cast<std::uint32_t>(state.auto_hide_delay) < in.frame_time &&
      flags.visible == 1) {
    flags.pending = 2;
    flags.visible = 0;
  }
  if (state.auto_hide == 1) {
    const bool reveal = in.mouse_far_outside || in.menu_bar_shown ||
                        (held(table, kMoved) && state.reveal_on_move != 0) ||
                        (any_held(table, kClickEntries) && state.reveal_on_click != 0) ||
                        (any_held(table, kWheelEntries) && state.reveal_on_wheel != 0);
    if (reveal) {
      state.hide_armed = 0;
      show_cursor(state, flags);
    }
  }
  // Pending values above 2 are reported as kNone. Pending is cleared here, so each change is
  // returned only once.
  const auto change = static_cast<CursorChange>(flags.pending <= 2 ? flags.pending : 0);
  flags.pending = 0;
  return change;
}

}  // namespace mireta::input
