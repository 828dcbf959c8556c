// Engine facts and settings the interpreter reads and the setting commands
// write: platform facts for system variables, engine and input switches,
// frame rate, game size, play timers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mireta::vm {

struct LocalTime {
  std::int32_t year = 0, month = 0, day = 0, weekday = 0;
  std::int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct MemoryStatus {
  std::int64_t total_bytes = 0;
  std::int64_t available_bytes = 0;
};

// The C library's local time; the milliseconds come from `ms`.
LocalTime current_local_time(std::uint32_t ms);

// Facts of the machine and the run, fixed at start-up (system variables).
struct SystemFacts {
  std::uint8_t os_code = 255;
  std::int64_t directx_version = 0;
  bool sound_on = false;
  bool base_read_only = false;
  bool debug_mode = false;
  std::vector<std::string> arguments;  // CP932, argument 0 = program name
  std::array<std::string, 5> folders;  // system texts 103-107
  std::int64_t desktop_bpp = 32, desktop_width = 0, desktop_height = 0;
  std::int64_t settings_word = 0;       // 121
  std::int64_t save_folder_choice = 0;  // 112
  bool gpu_renderer = false;            // 113
  bool emote_available = false;         // SCRIPT_INFO keyword 3
  LocalTime start_time;
  std::function<LocalTime()> local_time;  // empty: the C library's local time
  std::function<MemoryStatus()> memory;   // empty: 0
};

struct PlayTimers {
  std::array<std::uint8_t, 5> running{1, 1, 1, 1, 1};  // index 1-4
  std::array<std::uint32_t, 5> stop_time{};
  std::array<std::uint32_t, 5> base{};
};

// What scripts switch and set; the engine reads it back.
struct EngineSettings {
  std::array<std::uint8_t, 128> switches = filled_switches();
  std::uint8_t keyboard_enabled = 1;
  std::uint8_t joystick_enabled = 0;
  std::uint8_t mouse_enabled = 1;
  std::uint8_t cursor_pending = 0;  // 1 show, 2 hide
  std::uint8_t cursor_visible = 1;
  std::int32_t frame_rate = 60;
  std::int64_t frame_skip_allowed = 1;
  std::uint8_t suppress_screen_saver = 0;
  std::uint8_t run_when_inactive = 1;
  std::uint8_t window_active = 1;
  std::uint8_t paused = 0;
  std::int32_t game_width = 640, game_height = 480;
  std::array<std::uint8_t, 4> window_events{};  // system variables 117-120
  std::int64_t menu_command_id = 0;
  std::uint32_t drop_count = 0;  // system variable 15
  std::vector<std::string> drop_list;
  std::string message_text, message_step;  // 122, 123

  static std::array<std::uint8_t, 128> filled_switches() {
    std::array<std::uint8_t, 128> s{};
    s.fill(1);
    return s;
  }
};

}  // namespace mireta::vm
