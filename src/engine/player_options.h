// The player's own choices, from display.conf in the configuration folder
// and from the command line, which wins: the display choices and how the
// game sounds. The defaults keep the game as it is.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/display_options.h"

namespace mireta {

namespace platform {
class Environment;
}

struct SoundChoice {
  int volume = 100;  // master volume in percent of the game's own
  bool off = false;  // play silently: no output device is opened
};

struct PlayerOptions {
  display::DisplayOptions display;
  SoundChoice sound;
};

// Applies one setting; returns an error text, empty when it was taken. The
// sound keys are "volume" (0 .. 100) and "no-sound" (yes | no); every other
// key is a display choice.
std::string apply_player_option(PlayerOptions& options, std::string_view key,
                                std::string_view value);

// The settings file's text; each line that cannot be used is described in
// `errors` and changes nothing.
PlayerOptions parse_player_config(std::string_view text, std::vector<std::string>& errors);

// display.conf of the player's configuration folder, then `settings` (key,
// value; already checked) over it. Each unusable line of the file is added to
// `errors`, naming the file.
PlayerOptions read_player_options(const platform::Environment& env,
                                  const std::vector<std::pair<std::string, std::string>>& settings,
                                  std::vector<std::string>& errors);

}  // namespace mireta
