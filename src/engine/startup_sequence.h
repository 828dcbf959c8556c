// The process entry's first steps and the initialisation sequence: the
// locks, the appended block, the command line, the packs, the project's
// configuration, the windows and the script system, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "engine/engine_clock.h"
#include "engine/engine_options.h"
#include "engine/flags.h"
#include "engine/game_parts.h"
#include "engine/input_pump.h"
#include "engine/instance_locks.h"
#include "engine/player_options.h"
#include "engine/run_log.h"
#include "engine/window_presenter.h"
#include "platform/platform.h"

namespace mireta {

namespace resource {
class PackIndex;
}

class StartupSequence {
 public:
  // How a start-up step ended: go on, end as asked (a second instance, a
  // command-line option, the screen saver's arguments), or end because the
  // step failed. The engine turns the last into the exit status.
  enum class Result { kGoOn, kEnd, kFailed };

  // The engine's subsystems the steps use, and what they make. `close` asks
  // the program to close.
  struct Parts {
    platform::Platform& platform;
    const EngineOptions& options;
    ProcessFlags& flags;
    Messages& messages;
    EngineClock& clock;
    InstanceLocks& locks;
    InputPump& input;
    WindowPresenter& windows;
    GameParts& game;
    RunLog& log;
    std::function<void()> close;
  };

  explicit StartupSequence(Parts parts);
  ~StartupSequence();
  StartupSequence(const StartupSequence&) = delete;
  StartupSequence& operator=(const StartupSequence&) = delete;

  // The locks, the game's folders, the appended block and the screen
  // saver's arguments.
  Result enter_process();
  // Everything else the first frame needs. The game's script host must be
  // in place.
  Result initialise();

 private:
  Result check_appended_block();
  Result handle_screen_saver_arguments();
  void read_settings_and_folders();
  void select_pixel_routines();
  void start_fonts();
  void log_fonts();
  Result handle_command_line_option();
  bool take_folder_lock();
  bool scan_packs();
  bool load_project_config();
  bool check_screen_size();
  bool start_script_system();
  bool start_interpreter();
  bool start_image_commands();
  void start_desktop_commands();
  void start_system_commands();
  bool start_sound();
  void fill_system_facts();
  void read_player_options();
  void log_display();
  std::optional<std::vector<std::uint8_t>> read_engine_file(std::string_view name);
  std::string executable_lock_name() const;
  std::string folder_lock_name() const;

  platform::Platform& platform_;
  const EngineOptions& options_;
  ProcessFlags& flags_;
  Messages& messages_;
  EngineClock& clock_;
  InstanceLocks& locks_;
  InputPump& input_;
  WindowPresenter& windows_;
  GameParts& game_;
  RunLog& log_;
  std::function<void()> close_;
  PlayerOptions player_;
  std::uint64_t archive_position_ = 0;
  // The executable whose appended block is read: this program, or a game's
  // own Windows executable named on the command line.
  std::string block_executable_;
  std::shared_ptr<const resource::PackIndex> pack_index_;
  std::uint8_t os_code_ = 255;
  unsigned processor_count_ = 1;
  std::uint32_t start_time_ms_ = 0;
  std::uint32_t play_timer_start_ms_ = 0;
};

}  // namespace mireta
