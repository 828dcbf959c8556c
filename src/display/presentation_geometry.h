// The presentation geometry of the main window: the size of the scaled game
// picture inside the view, its offset, and the client size a resized window
// is fitted to. Pure functions over sizes.
#pragma once

#include <cstdint>

namespace mireta::display {

struct Size {
  std::int32_t w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
struct Point {
  std::int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// scale_mode: 0 unscaled, 1 fit, 2 cover, 3 stretch. A maximised window
// (not full screen) always fits. Outputs larger than the desktop (except
// cover) become half the desktop.
Size compute_output_size(Size game, Size view, int scale_mode, bool maximised, Size desktop);

// Where the picture starts inside the view: centred, negative when it
// overflows (cover); truncated toward zero.
Point output_offset(Size view, Size output);

// The client size a resized main window is fitted to, keeping the game's
// aspect inside the available area (capped at the desktop).
Size fit_client(Size game, Size available, Size desktop);

}  // namespace mireta::display
