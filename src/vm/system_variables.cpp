// Values of the system variables (numbers below 1000).
#include <cmath>
#include <ctime>

#include "base/message_numbers.h"
#include "input/input_devices.h"
#include "vm/input_variables.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// The value read through system integer 108.
constexpr std::int64_t kEngineVersion = 481;

std::int64_t time_field(const LocalTime& t, std::uint64_t field) {
  // Index order: year, month, day, weekday, hour, minute, second, millisecond. Any field 8 or
  // above reads 0.
  const std::int32_t fields[] = {t.year, t.month,  t.day,    t.weekday,
                                 t.hour, t.minute, t.second, t.millisecond};
  return field < 8 ? fields[field] : 0;
}

template <typename T>
const T* call_value_at(const CallValues<T>& values, std::uint64_t e) {
  // Null when the element is at or past the number of values passed, or past the arrays. Callers
  // then read 0 or leave the text empty.
  return e < values.count && e < kCallValues ? &values.values[e] : nullptr;
}

template <typename T>
std::int64_t given_flag(const CallValues<T>& values, std::uint64_t e) {
  // Checks only the array bound, not count, when reading the flag.
  return e < kCallValues ? values.given[e] : 0;
}

// An entry number as a table index; numbers beyond the table become -1,
// which the table ignores.
int table_index(std::int64_t entry) {
  return entry >= 0 && entry < input::kEntries ? static_cast<int>(entry) : -1;
}

}  // namespace

LocalTime current_local_time(std::uint32_t ms) {
  // std::time has whole seconds only, so milliseconds come from ms % 1000; for example, 12345
  // gives 345. localtime_r is the POSIX reentrant form.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
          tm.tm_hour,        tm.tm_min,     tm.tm_sec,  static_cast<std::int32_t>(ms % 1000)};
}

std::int64_t Interpreter::call_value(std::uint32_t v, std::uint64_t e) {
  if (task_ == nullptr) return 0;
  // Reads the frame at the current call depth; TaskRecord::frame allocates it on first use.
  const CallFrame& f = task_->frame(task_->call_depth);
  switch (v) {
    case 53: {
      auto p = call_value_at(f.integer_parameters, e);
      return p ? *p : 0;
    }
    case 56:
      // Nonzero when the element was given as an integer, a real or a text.
      return given_flag(f.integer_parameters, e) | given_flag(f.real_parameters, e) |
             given_flag(f.text_parameters, e);
    case 57:
      return given_flag(f.integer_parameters, e);
    case 58:
      return given_flag(f.real_parameters, e);
    case 59:
      return given_flag(f.text_parameters, e);
    case 60: {
      auto p = call_value_at(f.integer_results, e);
      return p ? *p : 0;
    }
    case 63:
      return given_flag(f.integer_results, e) | given_flag(f.real_results, e) |
             given_flag(f.text_results, e);
    case 64:
      return given_flag(f.integer_results, e);
    case 65:
      return given_flag(f.real_results, e);
    case 66:
      return given_flag(f.text_results, e);
    case 67:
      // 67 reads the task's own parameter array, not a call frame.
      return e < kCallValues ? task_->integer_parameters[e] : 0;
    default:
      return 0;
  }
}

std::int64_t Interpreter::input_value(std::uint32_t v, std::uint64_t e) const {
  if (input_ == nullptr) return 0;
  if (v >= 133 && v <= 142) {
    // 133-137 read x and 138-142 read y; the first number of each group is clamped to screen 0.
    // Example: 135 is screen 1 x, and 140 is screen 1 y.
    const int screen = static_cast<int>(v >= 138 ? v - 138 : v - 133) - 1;
    const input::MousePosition m = input_->mouse(screen < 0 ? 0 : screen);
    return v >= 138 ? m.y : m.x;
  }
  if (v == 145) return input_->last_key;
  if (v == 146) return input_->last_button;
  if (v == 409) return 0;
  // Other numbers resolve through the key map to a table entry and a part; unknown numbers read 0.
  const auto named = input_variable(v, e, program_.commands().key_map);
  if (!named) return 0;
  const int entry = table_index(named->entry);
  switch (named->part) {
    case InputVariable::Part::kHeldFrames:
      return input_->table().held_frames(entry);
    case InputVariable::Part::kPressCount:
      return input_->table().press_count(entry);
    case InputVariable::Part::kEntryNumber:
      // Returns the unclamped entry number, while table reads go through table_index.
      return named->entry;
  }
  return 0;
}

void Interpreter::set_input_value(std::uint32_t v, std::uint64_t e, std::int64_t value) {
  if (input_ == nullptr) return;
  // Only 145, 146 and the held-frames and press-count parts can be written; other parts are
  // ignored.
  if (v == 145 || v == 146) {
    (v == 145 ? input_->last_key : input_->last_button) = value;
    return;
  }
  const auto named = input_variable(v, e, program_.commands().key_map);
  if (!named) return;
  const int entry = table_index(named->entry);
  if (named->part == InputVariable::Part::kHeldFrames) {
    input_->table().set_held_frames(entry, value);
  } else if (named->part == InputVariable::Part::kPressCount) {
    input_->table().set_press_count(entry, value);
  }
}

std::int64_t Interpreter::system_integer(std::uint32_t v, std::uint64_t e) {
  switch (v) {
    case 0: {
      // Elements 0-7 read the current local time and 8-15 the start time, shifted down by 8.
      // Elements from 16 read 0. The facts_.local_time hook replaces the clock when it is set.
      if (e >= 8) return e < 16 ? time_field(facts_.start_time, e - 8) : 0;
      const LocalTime now =
          facts_.local_time ? facts_.local_time() : current_local_time(host_.now_ms());
      return time_field(now, e);
    }
    case 1: {
      if (e == 0) return host_.now_ms();
      if (e > 4) return 0;
      // Elements 1-4 are timers. A running timer measures up to now, a stopped one up to its stop
      // time. The uint32 subtraction survives counter wrap: base 0xFFFFFF00 with now 0x100 gives
      // 0x200.
      const std::uint32_t at = timers_.running[e] ? host_.now_ms() : timers_.stop_time[e];
      return static_cast<std::uint32_t>(at - timers_.base[e]);
    }
    case 2:
      return facts_.os_code;
    case 3:
      return facts_.directx_version;
    case 4:
      return facts_.sound_on ? 1 : 0;
    case 5:
    case 6:
    case 7: {
      const MemoryStatus m = facts_.memory ? facts_.memory() : MemoryStatus{};
      if (v == 5) return m.total_bytes;
      if (v == 7) return m.available_bytes;
      // 6 is the percent in use, using integer division. With total 8000 and available 3000: 100 -
      // 300000/8000 = 100 - 37 = 63. A zero total reads 0.
      return m.total_bytes > 0 ? 100 - 100 * m.available_bytes / m.total_bytes : 0;
    }
    case 9:
      return facts_.base_read_only ? 1 : 0;
    case 11:
      return facts_.debug_mode ? 1 : 0;
    case 13:
      return static_cast<std::int64_t>(facts_.arguments.size());
    case 15:
      return settings_.drop_count;
    case 48:
      // The counter of the innermost loop, or 0 outside any loop.
      return task_ != nullptr && task_->loop_depth > 0
                 ? task_->loops[static_cast<std::size_t>(task_->loop_depth - 1)].counter
                 : 0;
    case 49:
      return 999;
    case 108:
      return kEngineVersion;
    case 109:
      return static_cast<std::int64_t>(host_.frame_counter_a());
    case 110:
      return static_cast<std::int64_t>(host_.frame_counter_b());
    case 111:
      return system_integer(1, 1);
    case 112:
      return facts_.save_folder_choice;
    case 113:
      return facts_.gpu_renderer ? 1 : 0;
    case 114:
      return facts_.desktop_bpp;
    case 115:
      return facts_.desktop_width;
    case 116:
      return facts_.desktop_height;
    case 117:
    case 118:
    case 119:
    case 120:
      // 117-120 map to window_events 0-3.
      return settings_.window_events[v - 117];
    case 121:
      return facts_.settings_word;
    case 124:
      return program_.header().script_count_value;
    case 126:
      return trees_.task.top.child_count;
    case 132:
      return settings_.menu_command_id;
    default:
      // Unlisted 53-67 go to call values and 133 and above to input; everything else reads 0.
      if (v >= 53 && v <= 67) return call_value(v, e);
      if (v >= 133) return input_value(v, e);
      return 0;
  }
}

double Interpreter::system_real(std::uint32_t v, std::uint64_t e) {
  switch (v) {
    case 10:
      return 3.141592653589793;
    case 54:
    case 61: {
      if (task_ == nullptr) return 0.0;
      const CallFrame& f = task_->frame(task_->call_depth);
      // 54 reads parameters and 61 reads results from the current frame.
      auto p = call_value_at(v == 54 ? f.real_parameters : f.real_results, e);
      return p ? *p : 0.0;
    }
    case 68:
      // 68 reads the task's own array, as 67 does for integers.
      return task_ != nullptr && e < kCallValues ? task_->real_parameters[e] : 0.0;
    default:
      return 0.0;
  }
}

void Interpreter::system_text(std::uint32_t v, std::uint64_t e, std::string& out) {
  // Cleared first so any unmatched case yields an empty text.
  out.clear();
  switch (v) {
    case 12:
      // Only arguments 0-8 are readable, however many exist.
      if (e < facts_.arguments.size() && e <= 8) out = facts_.arguments[e];
      return;
    case 14:
      // Bounded by the list itself too: scripts may set 15 above it.
      if (e >= settings_.drop_count || e >= settings_.drop_list.size()) {
        // Shows the message and leaves the text empty.
        messages_.show_message_at(msg::kIndexOutOfRange, true);
        return;
      }
      out = settings_.drop_list[e];
      return;
    case 55:
    case 62: {
      if (task_ == nullptr) return;
      const CallFrame& f = task_->frame(task_->call_depth);
      auto p = call_value_at(v == 55 ? f.text_parameters : f.text_results, e);
      if (p) out = *p;
      return;
    }
    case 69:
      if (task_ != nullptr && e < kCallValues) out = task_->text_parameters[e];
      return;
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
      // 103-107 map to folders 0-4.
      out = facts_.folders[v - 103];
      return;
    case 122:
    case 123:
      if (message_window_ != nullptr) {
        // An open message window supplies 122 and 123; otherwise the stored settings do.
        out = message_window_->system_text(v);
      } else {
        out = v == 122 ? settings_.message_text : settings_.message_step;
      }
      return;
    case 125:
      if (node_ != nullptr) out = node_->name;
      return;
    case 127:
      // A byte value 0-255 becomes a one-character text, so 65 gives "A". Larger values stay
      // empty.
      if (e < 256) out.assign(1, static_cast<char>(e));
      return;
    case 128:
      out = trees_.display.base_path;
      return;
    case 129:
      out = trees_.sound.base_path;
      return;
    case 130:
      out = trees_.task.base_path;
      return;
    case 131:
      out = trees_.menu.base_path;
      return;
    default:
      return;
  }
}

}  // namespace mireta::vm
