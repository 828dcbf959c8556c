// One SDL window with a renderer and a streaming texture: the finished
// picture is uploaded each frame and copied to its destination rectangle.
// Sizes given to and taken from it are pixels of the client area, also on
// high-DPI screens where SDL's window coordinates are larger units.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/dialog_surface.h"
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
  SDL_Window* handle() const { return window_; }
  // Client size in pixels (the renderer's output, right on high-DPI screens).
  bool view_size(int& w, int& h) const;
  // Draws the picture, or paints the client black when it has no pixels.
  void present(const PresentFrame& frame);
  // Draws the last picture dimmed and a dialog's picture over it (client
  // pixels); shows the window if no picture did yet.
  void present_dialog(const DialogPicture& dialog);
  // Draws the last picture again as it was (once a dialog is gone).
  void repaint_last();
  // How many times its own size the last picture was drawn (1 without one).
  double picture_scale() const;
  bool full_screen() const;
  bool set_full_screen(const FullScreenRequest& request);
  void resize_client(int w, int h);
  void set_client_limits(int min_w, int min_h, int max_w, int max_h);
  void restore() { SDL_RestoreWindow(window_); }
  void set_resizable(bool on) { SDL_SetWindowResizable(window_, on ? SDL_TRUE : SDL_FALSE); }
  std::optional<DisplayInfo> display_info() const;
  // A window-unit coordinate on one axis as pixels.
  int to_pixels(int v, bool horizontal) const;

 private:
  void set_icon();
  bool fit_texture(int w, int h);
  void show_once();
  // Window units per pixel, per axis, as a fraction (units, pixels).
  void scale(int& units_w, int& units_h, int& pixels_w, int& pixels_h) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  SDL_Rect picture_dst_{};  // where the last picture went; empty: none
  SDL_Texture* dialog_texture_ = nullptr;
  int dialog_w_ = 0, dialog_h_ = 0;
  bool shown_ = false;
};

// The display modes of monitor `display` with their own bit counts.
std::optional<DisplayInfo> sdl_display_info(int display);

}  // namespace mireta::platform
