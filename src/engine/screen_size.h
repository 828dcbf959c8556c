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

inline constexpr int kMaxScreenWidth = 8192;

}  // namespace mireta
