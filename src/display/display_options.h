// The player's display choices beyond the game's own settings: how the
// picture fills the window, the scaling filter, the screenshot key, and
// whether the game starts in full screen or in a larger window. They
// come from a small configuration file ("key = value" lines) and from the
// command line, which wins. The defaults keep the game's behaviour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/window_modes.h"

namespace mireta::display {

enum class ScalingFilter { kSettings, kNearest, kSmooth };

struct DisplayOptions {
  ScalingChoice scaling = ScalingChoice::kOriginal;
  ScalingFilter filter = ScalingFilter::kSettings;
  int screenshot_key = 123;  // virtual-key number (F12); 0 = none
  bool full_screen = false;  // start in full screen instead of a window
  int window_scale =
      0;  // start the window at this multiple of the game's size; 0: as the game does
};

inline constexpr int kMaxWindowScale = 16;

// Applies one setting; returns an error text, empty when it was taken.
// Keys: "scaling" (original | integer | stretch), "filter" (settings |
// nearest | smooth), "screenshot-key" (F1 .. F24, PrintScreen, none),
// "fullscreen" (yes | no), "window-scale" (1 .. 16).
std::string apply_display_option(DisplayOptions& options, std::string_view key,
                                 std::string_view value);

// "yes", "true", "on", "1" -> true; "no", "false", "off", "0" -> false.
std::optional<bool> parse_switch(std::string_view value);

// Reads the configuration file's text; blank lines and lines starting with
// '#' are skipped. Every line that cannot be used is described in `errors`
// and leaves the options as they were.
DisplayOptions parse_display_config(std::string_view text, std::vector<std::string>& errors);

// Whether the bilinear filter scales the picture, given the game's setting.
bool smooth_scaling(ScalingFilter filter, bool settings_bilinear);

}  // namespace mireta::display
