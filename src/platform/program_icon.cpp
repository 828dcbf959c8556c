/*
 * Fills a 32 x 32 ARGB array pixel by pixel. Cells of the kLetter grid come out opaque white,
 * other pixels inside the rounded square get an opaque colour whose low byte grows with the row,
 * and pixels that cut_off marks stay 0, fully transparent.
 */
#include "platform/program_icon.h"

namespace mireta::platform {
namespace {

// The letter on a 7 x 7 grid, drawn 3 pixels per cell from (5, 5).
constexpr const char* kLetter[7] = {
    "X.....X", "XX...XX", "X.X.X.X", "X..X..X", "X.....X", "X.....X", "X.....X",
};
constexpr int kCell = 3;
constexpr int kLetterAt = 5;
constexpr int kRadius = 6;

bool in_letter(int x, int y) {
  // Integer division truncates toward zero, so x = 3 would give column 0; the x < kLetterAt test
  // rejects it. x = 26 gives column 7 and is rejected too.
  const int cx = (x - kLetterAt) / kCell, cy = (y - kLetterAt) / kCell;
  if (x < kLetterAt || y < kLetterAt || cx >= 7 || cy >= 7) return false;
  return kLetter[cy][cx] == 'X';
}

// Outside the rounded corners of the square.
bool cut_off(int x, int y) {
  const int dx = x < kRadius                ? kRadius - x
                 : x >= kIconSide - kRadius ? x - (kIconSide - kRadius - 1)
                                            : 0;
  const int dy = y < kRadius                ? kRadius - y
                 : y >= kIconSide - kRadius ? y - (kIconSide - kRadius - 1)
                                            : 0;
  return dx * dx + dy * dy > kRadius * kRadius;
}

}  // namespace

IconPixels program_icon() {
  IconPixels pixels{};
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      std::uint32_t argb = 0;
      if (in_letter(x, y)) {
        argb = 0xFFFFFFFFu;
      } else if (!cut_off(x, y)) {
        // Row 0 gives 0x60 and row 31 gives 0x60 + 93 = 0xBD, so the low byte never carries into
        // green.
        const auto shade = static_cast<std::uint32_t>(0x60 + y * 3);  // lighter downwards
        argb = 0xFF000000u | (0x20u << 16) | (0x30u << 8) | shade;
      }
      pixels[static_cast<std::size_t>(y * kIconSide + x)] = argb;
    }
  }
  return pixels;
}

}  // namespace mireta::platform
