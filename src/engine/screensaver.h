// What the screen-saver form of the program does with its arguments.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/command_line_table.h"

namespace mireta {

enum class ScreenSaverAction {
  kPreview,        // draw the preview picture inside the window `preview_window`
  kEndNow,         // end quietly ("/a", or a preview window id that is not a number)
  kShowInfoBox,    // show kScreenSaverInfoCaption / kScreenSaverInfoText, then end
  kStartNormally,  // run the game as a screen saver
};

struct ScreenSaverStart {
  ScreenSaverAction action = ScreenSaverAction::kStartNormally;
  std::uint32_t preview_window = 0;  // for kPreview: 1..UINT32_MAX
};

// An argument counts as a switch only when it is longer than one character
// and starts with '/' or '-'; its letter is compared case-blind.
ScreenSaverStart screen_saver_start(const CommandLineTable& table);

// A whole-string decimal window id in 1..UINT32_MAX; 0 when it is not one.
std::uint32_t parse_window_id(std::string_view text);

// 情報
inline constexpr std::string_view kScreenSaverInfoCaption = "\x8F\xEE\x95\xF1";
// スクリーンセーバー\n\nVersion 1.00
inline constexpr std::string_view kScreenSaverInfoText =
    "\x83X\x83N\x83\x8A\x81[\x83\x93\x83Z\x81[\x83o\x81[\n\nVersion 1.00";

}  // namespace mireta
