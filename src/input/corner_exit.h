// The debug-mode way out: moving the cursor through the four corners of the
// desktop (each seen at one of the every-1024th-command tests) asks whether
// to end the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace mireta::input {

// The question's texts (CP932). "[デバッグ機能]"
inline constexpr std::string_view kCornerExitCaption =
    "[\x83\x66\x83\x6f\x83\x62\x83\x4f\x8b\x40\x94\x5c]";
// "マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？"
inline constexpr std::string_view kCornerExitText =
    "\x83}\x83"
    "E\x83X\x82\xC9\x82\xE6\x82\xE9\x89\xE6\x96\xCA\x8El\x8B\xF7\x82\xD6\x82\xCC\x88"
    "\xDA\x93\xAE\x82\xF0\x8C\x9F\x8Fo\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n\n\x8B\xAD\x90\xA7"
    "\x93I\x82\xC9\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82"
    "\xC5\x82\xB7\x82\xA9\x81H";

class CornerExit {
 public:
  // Counts one command; true when this command is one the cursor is tested at.
  bool count_command() { return ++commands_ % 1024 == 0; }
  // Tests the cursor's desktop position against a desktop of w x h; true when
  // all four corners have now been seen (the bits are then cleared).
  bool test(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  std::uint8_t corners() const { return corners_; }

 private:
  std::uint64_t commands_ = 0;
  std::uint8_t corners_ = 0;
};

}  // namespace mireta::input
