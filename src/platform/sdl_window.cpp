/*
 * Wraps one SDL window with its renderer and two streaming textures, one for the game picture and
 * one for a dialog drawn over it. The window is created hidden and shown by show_once after the
 * first picture or dialog is presented. present records where the picture went, so repaint_last,
 * present_dialog and picture_scale can reuse it. Sizes cross between SDL window units and client
 * pixels through scale(), which yields the two as a fraction per axis, with zero pixels when the
 * renderer cannot report them.
 */
#include "platform/sdl_window.h"

#include <algorithm>

#include "platform/program_icon.h"

namespace mireta::platform {
namespace {

// Maximum window size set by set_client_limits when either requested maximum is zero or less.
constexpr int kNoLimit = 16384;

// Framed sub-windows open at the top left; every other window is centred
// in the first monitor's work area (the desktop without its panels), or at
// the top left when that is unknown.
void centre_in_work_area(int w, int h, int& x, int& y) {
  SDL_Rect work{};
  // On failure x and y keep the caller's values, which are 0, 0 in the constructor. Example: work
  // area 0, 0, 1920x1040 and an 800x600 window give x = 960 - 400 = 560, y = 520 - 300 = 220.
  if (SDL_GetDisplayUsableBounds(0, &work) != 0) return;
  x = work.x + work.w / 2 - w / 2;
  y = work.y + work.h / 2 - h / 2;
}

DisplayMode mode_of(const SDL_DisplayMode& m) {
  return {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format))};
}

}  // namespace

SdlWindow::SdlWindow(const WindowSpec& spec) {
  std::uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!spec.framed) flags |= SDL_WINDOW_BORDERLESS;
  if (spec.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (spec.skip_taskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  int x = 0, y = 0;
  if (spec.main || !spec.framed) centre_in_work_area(spec.width, spec.height, x, y);
  // The title is data: SDL never formats it.
  window_ = SDL_CreateWindow(spec.title_utf8.c_str(), x, y, spec.width, spec.height, flags);
  // Without a window there is no renderer either, so ok() is false and the drawing methods return
  // early.
  if (window_ == nullptr) return;
  set_icon();
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // Falls back to a software renderer when the default one cannot be made.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  // On a high-DPI screen the window units are larger than pixels: make the
  // client the game's size in pixels.
  int uw = 0, uh = 0, pw = 0, ph = 0;
  scale(uw, uh, pw, ph);
  // Example: an 800x600 spec on a screen with 800x600 units but 1600x1200 pixels is resized to
  // 400x300 units, which is 800x600 pixels.
  if (pw > 0 && ph > 0 && (uw != pw || uh != ph)) resize_client(spec.width, spec.height);
}

void SdlWindow::set_icon() {
  IconPixels icon = program_icon();
  // The surface borrows the pixels of icon and does not copy them, so it is freed before icon goes
  // out of scope.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.data(), kIconSide, kIconSide, 32, kIconSide * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;  // a window without its icon is still a window
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

// Textures belong to the renderer and the renderer to the window, so they are destroyed in that
// order.
SdlWindow::~SdlWindow() {
  if (dialog_texture_ != nullptr) SDL_DestroyTexture(dialog_texture_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlWindow::view_size(int& w, int& h) const {
  if (renderer_ == nullptr) return false;
  return SDL_GetRendererOutputSize(renderer_, &w, &h) == 0;
}

void SdlWindow::scale(int& units_w, int& units_h, int& pixels_w, int& pixels_h) const {
  SDL_GetWindowSize(window_, &units_w, &units_h);
  // Zero pixels mark an unknown scale, and each caller checks for this before dividing.
  if (!view_size(pixels_w, pixels_h)) pixels_w = pixels_h = 0;
}

bool SdlWindow::fit_texture(int w, int h) {
  // The texture is kept while the size is unchanged. If creating a new one fails, texture_ stays
  // null and the next call tries again.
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
  if (renderer_ == nullptr) return;
  const bool picture = f.pixels != nullptr && f.width > 0 && f.height > 0;
  // If the texture cannot be made, nothing is cleared or presented, so the screen keeps the
  // previous frame.
  if (picture && !fit_texture(f.width, f.height)) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture) {
    // Rows are packed with 4 bytes per pixel, so the pitch is width * 4.
    SDL_UpdateTexture(texture_, nullptr, f.pixels, f.width * 4);
    const SDL_Rect dst{f.dst_x, f.dst_y, f.dst_w, f.dst_h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    picture_dst_ = dst;
  } else {
    // An empty rectangle tells repaint_last, present_dialog and picture_scale that there is no
    // picture to draw.
    picture_dst_ = {};
  }
  SDL_RenderPresent(renderer_);
  // A black frame without a picture leaves a hidden window hidden.
  if (picture) show_once();
}

void SdlWindow::repaint_last() {
  if (renderer_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr && picture_dst_.w > 0)
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture_dst_);
  SDL_RenderPresent(renderer_);
}

double SdlWindow::picture_scale() const {
  // Example: a 320x200 texture drawn into 1000x600 gives min(3.125, 3) = 3.
  if (picture_dst_.w <= 0 || picture_dst_.h <= 0 || texture_w_ <= 0 || texture_h_ <= 0) return 1.0;
  return std::min(static_cast<double>(picture_dst_.w) / texture_w_,
                  static_cast<double>(picture_dst_.h) / texture_h_);
}

void SdlWindow::present_dialog(const DialogPicture& d) {
  if (renderer_ == nullptr) return;
  constexpr std::uint8_t kDim = 128;  // how dark the picture behind goes
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr && picture_dst_.w > 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture_dst_);
    // Blending lets the half-transparent black fill darken the picture. The mode is reset
    // afterwards so the next clear overwrites pixels instead of blending.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, kDim);
    SDL_RenderFillRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }
  if (d.pixels != nullptr && d.width > 0 && d.height > 0) {
    // dialog_w_ and dialog_h_ are stored even when creation fails; dialog_texture_ is then null,
    // so the next call recreates it.
    if (dialog_texture_ == nullptr || dialog_w_ != d.width || dialog_h_ != d.height) {
      if (dialog_texture_ != nullptr) SDL_DestroyTexture(dialog_texture_);
      dialog_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, d.width, d.height);
      dialog_w_ = d.width;
      dialog_h_ = d.height;
      // Unlike the picture texture, the dialog's alpha is honoured, so its transparent parts show
      // the dimmed picture.
      if (dialog_texture_ != nullptr) SDL_SetTextureBlendMode(dialog_texture_, SDL_BLENDMODE_BLEND);
    }
    if (dialog_texture_ != nullptr) {
      SDL_UpdateTexture(dialog_texture_, nullptr, d.pixels, d.width * 4);
      // The dialog is copied at its own size, without scaling.
      const SDL_Rect dst{d.x, d.y, d.width, d.height};
      SDL_RenderCopy(renderer_, dialog_texture_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
  // A dialog shows the window even when no picture has been presented yet.
  show_once();
}

void SdlWindow::show_once() {
  if (shown_) return;
  SDL_ShowWindow(window_);
  shown_ = true;
}

bool SdlWindow::full_screen() const {
  // SDL's desktop full-screen flag includes this bit, so both kinds of full screen count.
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SdlWindow::set_full_screen(const FullScreenRequest& request) {
  if (window_ == nullptr) return false;
  switch (request.kind) {
    case FullScreenRequest::Kind::kOff:
      return SDL_SetWindowFullscreen(window_, 0) == 0;
    case FullScreenRequest::Kind::kDesktop:
      return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    case FullScreenRequest::Kind::kMode:
      break;
  }
  // SDL returns a negative index on error, which falls back to display 0.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    // The first listed SDL mode whose converted form equals the requested mode is the one used.
    if (SDL_GetDisplayMode(display, i, &m) != 0 || !(mode_of(m) == request.mode)) continue;
    if (SDL_SetWindowDisplayMode(window_, &m) != 0) return false;
    return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
  }
  // When no mode matches, the window is left unchanged and false is returned.
  return false;
}

void SdlWindow::resize_client(int w, int h) {
  int uw = 0, uh = 0, pw = 0, ph = 0;
  scale(uw, uh, pw, ph);
  if (pw <= 0 || ph <= 0) return;
  // The 64-bit product avoids overflow. Pixels are turned into units as w * units / pixels.
  SDL_SetWindowSize(window_, static_cast<int>(std::int64_t{w} * uw / pw),
                    static_cast<int>(std::int64_t{h} * uh / ph));
}

void SdlWindow::set_client_limits(int min_w, int min_h, int max_w, int max_h) {
  int uw = 0, uh = 0, pw = 0, ph = 0;
  scale(uw, uh, pw, ph);
  // With an unknown scale the limits are applied 1:1.
  if (pw <= 0 || ph <= 0) pw = uw = ph = uh = 1;
  const auto units = [](int v, int u, int p) {
    // Each limit is at least 1 unit.
    return std::max(1, static_cast<int>(std::int64_t{v} * u / p));
  };
  SDL_SetWindowMinimumSize(window_, units(min_w, uw, pw), units(min_h, uh, ph));
  if (max_w <= 0 || max_h <= 0)
    SDL_SetWindowMaximumSize(window_, kNoLimit, kNoLimit);
  else
    SDL_SetWindowMaximumSize(window_, units(max_w, uw, pw), units(max_h, uh, ph));
}

int SdlWindow::to_pixels(int v, bool horizontal) const {
  int uw = 0, uh = 0, pw = 0, ph = 0;
  scale(uw, uh, pw, ph);
  const int units = horizontal ? uw : uh;
  const int pixels = horizontal ? pw : ph;
  // Example: 800 units over 1600 pixels turn v = 400 into 800. With an unknown or 1:1 scale, v is
  // returned as it is.
  if (units <= 0 || pixels <= 0 || units == pixels) return v;
  return static_cast<int>(std::int64_t{v} * pixels / units);
}

std::optional<DisplayInfo> SdlWindow::display_info() const {
  return sdl_display_info(window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0);
}

std::optional<DisplayInfo> sdl_display_info(int display) {
  DisplayInfo info;
  info.index = display;
  SDL_Rect bounds{};
  SDL_DisplayMode desktop{};
  // Failing either query yields no info. Later, a negative mode count gives an empty list, and
  // modes that fail one by one are skipped.
  if (SDL_GetDisplayBounds(display, &bounds) != 0 ||
      SDL_GetDesktopDisplayMode(display, &desktop) != 0)
    return std::nullopt;
  info.x = bounds.x;
  info.y = bounds.y;
  info.width = bounds.w;
  info.height = bounds.h;
  info.desktop = mode_of(desktop);
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) == 0) info.modes.push_back(mode_of(m));
  }
  return info;
}

}  // namespace mireta::platform
