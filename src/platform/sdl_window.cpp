#include "platform/sdl_window.h"

namespace mireta::platform {

SdlWindow::SdlWindow(const WindowSpec& spec) {
  std::uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!spec.framed) flags |= SDL_WINDOW_BORDERLESS;
  // The title is data: SDL never formats it.
  window_ = SDL_CreateWindow(spec.title_utf8.c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, spec.width, spec.height, flags);
  if (window_ == nullptr) return;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

SdlWindow::~SdlWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlWindow::view_size(int& w, int& h) const {
  if (renderer_ == nullptr) return false;
  return SDL_GetRendererOutputSize(renderer_, &w, &h) == 0;
}

bool SdlWindow::fit_texture(int w, int h) {
  if (texture_ != nullptr && texture_w_ == w && texture_h_ == h) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // ARGB8888 on little-endian stores B, G, R, A: the picture's own layout.
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (texture_ == nullptr) return false;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // alpha is not shown
  texture_w_ = w;
  texture_h_ = h;
  return true;
}

void SdlWindow::present(const PresentFrame& f) {
  if (renderer_ == nullptr || f.pixels == nullptr || f.width <= 0 || f.height <= 0) return;
  if (!fit_texture(f.width, f.height)) return;
  SDL_UpdateTexture(texture_, nullptr, f.pixels, f.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{f.dst_x, f.dst_y, f.dst_w, f.dst_h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
  }
}

void SdlWindow::toggle_full_screen() {
  if (window_ == nullptr) return;
  SDL_SetWindowFullscreen(window_, full_screen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlWindow::full_screen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace mireta::platform
