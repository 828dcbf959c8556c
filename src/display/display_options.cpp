/*
 * Turns "key = value" settings into DisplayOptions. parse_display_config feeds each line's key and
 * value to apply_display_option through read_setting_lines. apply_display_option matches the key
 * exactly, checks the value and sets one field, or returns an error text and leaves the options
 * untouched. smooth_scaling then settles the filter choice against the game's own bilinear flag.
 */
#include "display/display_options.h"

#include <charconv>
#include <initializer_list>

#include "base/ascii.h"
#include "base/setting_lines.h"

namespace mireta::display {
namespace {

// F1 .. F24 are virtual keys 112 .. 135; print screen is 44.
int key_number(std::string_view name) {
  if (ascii::equal_ignoring_case(name, "none")) return 0;
  if (ascii::equal_ignoring_case(name, "PrintScreen")) return 44;
  // A lone "F" is rejected here, before parsing, since it has no digits after the letter.
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return -1;
  int n = 0;
  const char* end = name.data() + name.size();
  auto [p, ec] = std::from_chars(name.data() + 1, end, n);
  // The number must use up the rest of the name, so "F1x" fails on p != end and "F" followed by
  // '+' fails in from_chars; "F0", "F-1" and "F25" fail the range check.
  if (ec != std::errc{} || p != end || n < 1 || n > 24) return -1;
  // For example "F12" gives 111 + 12 = 123, the default screenshot key.
  return 111 + n;
}

}  // namespace

std::optional<bool> parse_switch(std::string_view value) {
  // Matching ignores case, so "YES" and "On" count; any other text gives nullopt.
  for (std::string_view yes : {"yes", "true", "on", "1"})
    if (ascii::equal_ignoring_case(value, yes)) return true;
  for (std::string_view no : {"no", "false", "off", "0"})
    if (ascii::equal_ignoring_case(value, no)) return false;
  return std::nullopt;
}

std::string apply_display_option(DisplayOptions& options, std::string_view key,
                                 std::string_view value) {
  // Keys are compared with case, while every value below is matched ignoring case.
  if (key == "scaling") {
    if (ascii::equal_ignoring_case(value, "original"))
      options.scaling = ScalingChoice::kOriginal;
    else if (ascii::equal_ignoring_case(value, "integer"))
      options.scaling = ScalingChoice::kInteger;
    else if (ascii::equal_ignoring_case(value, "stretch"))
      options.scaling = ScalingChoice::kStretch;
    else
      return "scaling must be original, integer or stretch";
  } else if (key == "filter") {
    if (ascii::equal_ignoring_case(value, "settings"))
      options.filter = ScalingFilter::kSettings;
    else if (ascii::equal_ignoring_case(value, "nearest"))
      options.filter = ScalingFilter::kNearest;
    else if (ascii::equal_ignoring_case(value, "smooth"))
      options.filter = ScalingFilter::kSmooth;
    else
      return "filter must be settings, nearest or smooth";
  } else if (key == "screenshot-key") {
    const int vk = key_number(value);
    if (vk < 0) return "screenshot-key must be F1 to F24, PrintScreen or none";
    // "none" maps to 0 and passes, since only a negative result is refused.
    options.screenshot_key = vk;
  } else if (key == "fullscreen") {
    const std::optional<bool> on = parse_switch(value);
    if (!on) return "fullscreen must be yes or no";
    options.full_screen = *on;
  } else if (key == "window-scale") {
    int n = 0;
    const char* end = value.data() + value.size();
    auto [p, ec] = std::from_chars(value.data(), end, n);
    // The whole value must be digits of one number, so "2 " and "+2" are rejected, and 0 cannot be
    // set here even though it is the "as the game does" default.
    if (ec != std::errc{} || p != end || n < 1 || n > kMaxWindowScale)
      return "window-scale must be a whole number from 1 to " + std::to_string(kMaxWindowScale);
    options.window_scale = n;
  } else {
    return "unknown setting '" + std::string(key) + "'";
  }
  // An empty text tells the caller the setting was taken.
  return {};
}

DisplayOptions parse_display_config(std::string_view text, std::vector<std::string>& errors) {
  DisplayOptions options;
  read_setting_lines(text, errors, [&options](std::string_view key, std::string_view value) {
    return apply_display_option(options, key, value);
  });
  return options;
}

bool smooth_scaling(ScalingFilter filter, bool settings_bilinear) {
  switch (filter) {
    case ScalingFilter::kNearest:
      return false;
    case ScalingFilter::kSmooth:
      return true;
    case ScalingFilter::kSettings:
      // kSettings falls through to the game's own bilinear choice.
      break;
  }
  return settings_bilinear;
}

}  // namespace mireta::display
