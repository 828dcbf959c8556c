// INPUT_SET, SWITCH_SET, FRAME_RATE_SET, ENGINE_SET, DATA_CLEAR, SCRIPT_INFO.
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// The game sizes the window layer accepts.
constexpr std::int64_t kMinWidth = 128, kMaxWidth = 8192, kMinHeight = 16, kMaxHeight = 8192;

void set_play_timer(Interpreter& in, std::size_t k, std::int64_t value) {
  PlayTimers& timers = in.timers();
  const std::uint32_t now = in.host().now_ms();
  if (value == 0 && timers.running[k] != 0) {
    timers.running[k] = 0;
    timers.stop_time[k] = now;
  } else if (value == 1 && timers.running[k] == 0) {
    timers.running[k] = 1;
    timers.base[k] += now - timers.stop_time[k];
    timers.stop_time[k] = 0;
  }
}

}  // namespace

Step cmd_input_set(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  EngineSettings& st = in.settings();
  if (s.given(0)) st.keyboard_enabled = s.low_byte(0);
  if (s.given(1)) st.joystick_enabled = s.low_byte(1);
  if (s.given(2)) {
    const std::uint8_t value = s.low_byte(2);
    if (st.mouse_enabled == 1 && value == 0) {
      st.cursor_pending = 2;
      st.cursor_visible = 0;
    } else if (st.mouse_enabled == 0 && value == 1) {
      st.cursor_pending = 1;
      st.cursor_visible = 1;
    }
    st.mouse_enabled = value;
  }
  return Step::kNext;
}

Step cmd_switch_set(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  for (std::size_t k = 2; k < ValueSlots::kKeywords; ++k)
    if (in.slots().given(k)) in.settings().switches[k - 1] = in.slots().low_byte(k);
  return Step::kNext;
}

Step cmd_frame_rate_set(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  // A rate of 0 or below would divide by zero in frame pacing: it is ignored.
  if (s.given(0) && static_cast<std::int32_t>(s.integer(0)) > 0)
    in.settings().frame_rate = static_cast<std::int32_t>(s.integer(0));
  if (s.given(1)) in.settings().frame_skip_allowed = s.integer(1);
  return Step::kNext;
}

Step cmd_engine_set(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  EngineSettings& st = in.settings();
  if (s.given(0)) st.suppress_screen_saver = s.low_byte(0);
  if (s.given(1) && st.window_active == 1) st.run_when_inactive = s.low_byte(1);
  if (s.given(2) && s.given(3)) {
    const auto w = static_cast<std::int32_t>(s.integer(2));
    const auto h = static_cast<std::int32_t>(s.integer(3));
    if (w >= kMinWidth && w <= kMaxWidth && h >= kMinHeight && h <= kMaxHeight) {
      st.game_width = w;
      st.game_height = h;
    }
  }
  for (std::size_t k = 1; k <= 4; ++k)
    if (s.given(3 + k)) set_play_timer(in, k, s.integer(3 + k));
  return Step::kNext;
}

Step cmd_data_clear(Interpreter& in) {
  // The data blocks belong to the save subsystem, which has none in this build.
  return next_or_error(in.decode_arguments());
}

Step cmd_script_info(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  const VariableReference& r = s.reference(5);
  VariableStore& vars = in.variables();
  const std::int64_t i = s.integer(4);
  const bool valid = i >= 1 && i <= in.script_count();
  const ScriptList& list = in.program().scripts();
  if (s.given(1)) return next_or_error(vars.set_integer(r.variable, r.element, in.script_count()));
  if (s.given(2)) {
    const std::int64_t value =
        valid && static_cast<std::size_t>(i - 1) < list.values.size() ? list.values[i - 1] : 0;
    return next_or_error(vars.set_integer(r.variable, r.element, value));
  }
  if (s.given(0)) {
    const std::string_view name = valid ? std::string_view(list.names[i - 1]) : "";
    return next_or_error(vars.set_text(r.variable, r.element, name));
  }
  if (s.given(3))
    return next_or_error(
        vars.set_integer(r.variable, r.element, in.facts().emote_available ? 1 : 0));
  return next_or_error(vars.set_integer(r.variable, r.element, 0));
}

}  // namespace mireta::vm
