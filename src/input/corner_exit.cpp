/*
 * Records each desktop corner the cursor is tested in as one bit, using a 9-pixel band at each
 * edge. It reports once all four bits are set, then clears them.
 */
#include "input/corner_exit.h"

namespace mireta::input {

bool CornerExit::test(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  const bool left = x <= 8, top = y <= 8, right = x >= w - 9, bottom = y >= h - 9;
  if (left && top) {
    corners_ |= 1;
  } else if (left && bottom) {
    corners_ |= 2;
  } else if (right && top) {
    corners_ |= 4;
  } else if (right && bottom) {
    corners_ |= 8;
  }
  if (corners_ != 15) return false;
  corners_ = 0;
  return true;
}

}  // namespace mireta::input
