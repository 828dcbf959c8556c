// One SDL window with a renderer and a streaming texture: the finished
// picture is uploaded each frame and copied to its destination rectangle.
#pragma once

#include <SDL.h>

#include "platform/video.h"

namespace mireta::platform {

class SdlWindow {
 public:
  explicit SdlWindow(const WindowSpec& spec);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  std::uint32_t id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }
  // Client size in pixels (the renderer's output, right on high-DPI screens).
  bool view_size(int& w, int& h) const;
  void present(const PresentFrame& frame);
  // Windowed <-> desktop-sized full screen (no display-mode change).
  void toggle_full_screen();
  bool full_screen() const;

 private:
  bool fit_texture(int w, int h);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool shown_ = false;
};

}  // namespace mireta::platform
