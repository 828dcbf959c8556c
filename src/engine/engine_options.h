// What the command line asks of one run of the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mireta {

struct EngineOptions {
  // The game folder (native path). Empty: the folder of the executable.
  std::string game_dir;
  // Arguments after the game folder, visible to scripts (UTF-8 as given).
  std::vector<std::string> game_args;
  // The program name shown to scripts as argument 0.
  std::string program_name = "mireta";
  // The executable whose appended block is checked; empty: this process's own.
  std::string executable_path;
  bool headless = false;
  std::optional<std::uint64_t> frames;  // end after this many frames
  bool fixed_step = false;              // deterministic clock, no sleeping
  std::string dump_variables_path;
  std::string screenshot_path;
  std::optional<std::uint32_t> script_key;
  std::string save_dir;
  // The player's choices from the command line (key, value), over the
  // user's display.conf (see player_options.h).
  std::vector<std::pair<std::string, std::string>> player_settings;
  // The run's log for bug reports: start-up facts and every numbered message.
  std::string log_path;
};

}  // namespace mireta
