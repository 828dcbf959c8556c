// INPUT_SET, SWITCH_SET, FRAME_RATE_SET, ENGINE_SET, DATA_CLEAR, SCRIPT_INFO.
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// The game sizes the window layer accepts.
constexpr std::int64_t kMinWidth = 128, kMaxWidth = 8192, kMinHeight = 16, kMaxHeight = 8192;

// Stopping records the stop time. Restarting adds the paused span to base, so elapsed time leaves
// out the pause: stopped at 5000 ms and restarted at 8000 ms adds 3000. The arithmetic is unsigned
// 32-bit, so the difference stays right when now_ms wraps. Values other than 0 and 1, or a value
// equal to the current state, change nothing.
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

namespace input_set {
enum Keyword : std::size_t { kKeyboard = 0, kJoystick = 1, kMouse = 2 };
}
namespace switch_set {
// Keyword k sets engine switch k - 1.
enum Keyword : std::size_t { kFirstSwitch = 2 };
}  // namespace switch_set
namespace frame_rate_set {
enum Keyword : std::size_t { kFps = 0, kSkip = 1 };
}
namespace engine_set {
enum Keyword : std::size_t {
  kNoScreenSaver = 0,
  kRunInactive = 1,
  kWidth = 2,
  kHeight = 3,
  kTimer1 = 4,  // kTimer1 + k - 1 runs or stops play timer k (1-4)
};
}
namespace script_info {
enum Keyword : std::size_t {
  kName = 0,
  kCount = 1,
  kValue = 2,
  kEmote = 3,
  kIndex = 4,
  kResult = 5
};
}

}  // namespace

// Only given keywords change a setting, and each stores just the low byte of its value, so 256
// becomes 0.
Step cmd_input_set(Interpreter& in) {
  using namespace input_set;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  EngineSettings& st = in.settings();
  if (s.given(kKeyboard)) st.keyboard_enabled = s.low_byte(kKeyboard);
  if (s.given(kJoystick)) st.joystick_enabled = s.low_byte(kJoystick);
  if (s.given(kMouse)) {
    const std::uint8_t value = s.low_byte(kMouse);
    // The cursor changes only when mouse input goes from 1 to 0 (hide, pending 2) or from 0 to 1
    // (show, pending 1). Any other value, such as 2, is stored without touching the cursor.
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
  // Keyword k sets switch k - 1, so keyword 2 sets switch 1. Keywords 0 and 1 are never read here.
  for (std::size_t k = switch_set::kFirstSwitch; k < ValueSlots::kKeywords; ++k)
    if (in.slots().given(k)) in.settings().switches[k - 1] = in.slots().low_byte(k);
  return Step::kNext;
}

Step cmd_frame_rate_set(Interpreter& in) {
  using namespace frame_rate_set;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  // A rate of 0 or below would divide by zero in frame pacing: it is ignored.
  if (s.given(kFps) && static_cast<std::int32_t>(s.integer(kFps)) > 0)
    in.settings().frame_rate = static_cast<std::int32_t>(s.integer(kFps));
  // The skip value is stored as given, with no range check. The fps value above is cut to 32 bits
  // before its test, so 2^32 + 30 is taken as 30.
  if (s.given(kSkip)) in.settings().frame_skip_allowed = s.integer(kSkip);
  return Step::kNext;
}

Step cmd_engine_set(Interpreter& in) {
  using namespace engine_set;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  EngineSettings& st = in.settings();
  if (s.given(kNoScreenSaver)) st.suppress_screen_saver = s.low_byte(kNoScreenSaver);
  // RUN_INACTIVE is ignored unless the window is currently active.
  if (s.given(kRunInactive) && st.window_active == 1)
    st.run_when_inactive = s.low_byte(kRunInactive);
  // The size changes only when width and height are both given and both in range. Otherwise the
  // old size stays; for example, 100x600 is rejected because its width is below 128.
  if (s.given(kWidth) && s.given(kHeight)) {
    const auto w = static_cast<std::int32_t>(s.integer(kWidth));
    const auto h = static_cast<std::int32_t>(s.integer(kHeight));
    if (w >= kMinWidth && w <= kMaxWidth && h >= kMinHeight && h <= kMaxHeight) {
      st.game_width = w;
      st.game_height = h;
    }
  }
  // Timer keywords 4..7 drive play timers 1..4.
  for (std::size_t k = 1; k <= 4; ++k)
    if (s.given(kTimer1 + k - 1)) set_play_timer(in, k, s.integer(kTimer1 + k - 1));
  return Step::kNext;
}

Step cmd_data_clear(Interpreter& in) {
  // The data blocks belong to the save subsystem, which has none in this build.
  return next_or_error(in.decode_arguments());
}

// The first given keyword answers, in this order: COUNT, VALUE, NAME, EMOTE. With none of them
// given, 0 is stored. INDEX is 1-based, and any index outside 1..script_count gives 0 or an empty
// name.
Step cmd_script_info(Interpreter& in) {
  using namespace script_info;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  const VariableReference& r = s.reference(kResult);
  VariableStore& vars = in.variables();
  const std::int64_t i = s.integer(kIndex);
  const bool valid = i >= 1 && i <= in.script_count();
  const ScriptList& list = in.program().scripts();
  if (s.given(kCount))
    return next_or_error(vars.set_integer(r.variable, r.element, in.script_count()));
  if (s.given(kValue)) {
    const std::int64_t value =
        valid && static_cast<std::size_t>(i - 1) < list.values.size() ? list.values[i - 1] : 0;
    return next_or_error(vars.set_integer(r.variable, r.element, value));
  }
  if (s.given(kName)) {
    const std::string_view name = valid ? std::string_view(list.names[i - 1]) : "";
    return next_or_error(vars.set_text(r.variable, r.element, name));
  }
  if (s.given(kEmote))
    return next_or_error(
        vars.set_integer(r.variable, r.element, in.facts().emote_available ? 1 : 0));
  return next_or_error(vars.set_integer(r.variable, r.element, 0));
}

}  // namespace mireta::vm
