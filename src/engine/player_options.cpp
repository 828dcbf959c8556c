/*
 * Builds the player's options from display.conf, then the command-line settings.
 * apply_player_option handles the two sound keys and passes every other key to the display
 * options. parse_player_config feeds each line of the file through it. read_player_options reads
 * the file, prefixes each line error with the file's path, and then applies the settings over what
 * it read.
 */
#include "engine/player_options.h"

#include <charconv>

#include "base/setting_lines.h"
#include "persist/folders.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace mireta {

std::string apply_player_option(PlayerOptions& options, std::string_view key,
                                std::string_view value) {
  if (key == "volume") {
    int n = 0;
    const char* end = value.data() + value.size();
    auto [p, ec] = std::from_chars(value.data(), end, n);
    // The whole value must be digits in range: "50%" fails because p stops short of end, "" fails
    // with an error code, and "-1" parses but is refused. A refused value leaves the volume
    // unchanged.
    if (ec != std::errc{} || p != end || n < 0 || n > 100)
      return "volume must be a whole number from 0 to 100";
    options.sound.volume = n;
  } else if (key == "no-sound") {
    const std::optional<bool> on = display::parse_switch(value);
    if (!on) return "no-sound must be yes or no";
    options.sound.off = *on;
  } else {
    return display::apply_display_option(options.display, key, value);
  }
  return {};
}

PlayerOptions parse_player_config(std::string_view text, std::vector<std::string>& errors) {
  PlayerOptions options;
  // Each key and value is handed to apply_player_option; a non-empty result marks that line as
  // unusable.
  read_setting_lines(text, errors, [&options](std::string_view key, std::string_view value) {
    return apply_player_option(options, key, value);
  });
  return options;
}

PlayerOptions read_player_options(const platform::Environment& env,
                                  const std::vector<std::pair<std::string, std::string>>& settings,
                                  std::vector<std::string>& errors) {
  PlayerOptions options;
  const std::string path = platform::join_path(persist::config_home(env), "mireta/display.conf");
  platform::ReadResult file = platform::read_file(path);
  // A file that is missing or cannot be read leaves the defaults and adds no error.
  if (file.status == platform::ReadStatus::kOk) {
    std::vector<std::string> lines;
    options = parse_player_config(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        lines);
    for (const std::string& e : lines) errors.push_back(path + ": " + e);
  }
  // Command-line settings are applied last, so they win; their error texts are ignored.
  for (const auto& [key, value] : settings) apply_player_option(options, key, value);
  return options;
}

}  // namespace mireta
