// The main window's first size, from the game's screen size and the desktop.
#pragma once

#include "platform/video.h"

namespace mireta {

struct InitialWindowSize {
  int width = 0;
  int height = 0;
};

// A screen wider or taller than the desktop opens at half the desktop's size.
constexpr InitialWindowSize initial_window_size(int screen_width, int screen_height,
                                                const platform::DesktopMode& desktop) {
  if (screen_width > desktop.width || screen_height > desktop.height)
    return {desktop.width / 2, desktop.height / 2};
  return {screen_width, screen_height};
}

// The first size the player asked for: `scale` times the screen, or the
// largest whole multiple the desktop holds when that is too large; the
// size above when not even one does, or `scale` is 0.
constexpr InitialWindowSize scaled_window_size(int screen_width, int screen_height, int scale,
                                               const platform::DesktopMode& desktop) {
  for (int n = scale; n > 1; --n) {
    if (screen_width * n <= desktop.width && screen_height * n <= desktop.height)
      return {screen_width * n, screen_height * n};
  }
  return initial_window_size(screen_width, screen_height, desktop);
}

inline constexpr int kMaxScreenWidth = 8192;

}  // namespace mireta
