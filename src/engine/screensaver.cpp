// The screen-saver argument rule.
#include "engine/screensaver.h"

#include <limits>

#include "base/ascii.h"

namespace mireta {
namespace {

// The switch letter of an argument in lower case, or 0 when it is no switch.
char switch_letter(std::string_view argument) {
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return 0;
  return ascii::to_lower(argument[1]);
}

}  // namespace

std::uint32_t parse_window_id(std::string_view text) {
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(value);
}

ScreenSaverStart screen_saver_start(const CommandLineTable& table) {
  // Argument counts below include the program name.
  std::size_t argument_count = table.count + 1;
  char letter = switch_letter(table.argument(1));
  if (argument_count == 1) return {ScreenSaverAction::kShowInfoBox, 0};
  if (argument_count == 3 && letter == 'p') {
    std::uint32_t window = parse_window_id(table.argument(2));
    if (window == 0) return {ScreenSaverAction::kEndNow, 0};
    return {ScreenSaverAction::kPreview, window};
  }
  if (argument_count == 3 && letter == 'a') return {ScreenSaverAction::kEndNow, 0};
  if (argument_count == 2 && letter == 'c') return {ScreenSaverAction::kShowInfoBox, 0};
  return {ScreenSaverAction::kStartNormally, 0};
}

}  // namespace mireta
