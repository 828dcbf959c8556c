/*
 * Presents dialog pictures and collects dialog input, either through a host SdlWindow or through a
 * hidden window of its own made in the constructor. With a host, drawing, sizing and coordinate
 * mapping go to the host. Otherwise show() sizes and centres the own window to each picture,
 * streams the pixels through one texture, and shows the window on the first picture. wait_input
 * blocks for one event and then drains the queue, and translate turns each SDL event into zero or
 * one DialogInput.
 */
#include "platform/sdl_dialog_surface.h"

#include <algorithm>

namespace mireta::platform {
namespace {

// The title of a box's own window when the box has no caption.
constexpr char kUntitled[] = "MIRETA";

// Return and keypad Enter both give kEnter; any key not listed gives kOther, which the caller
// still receives together with its letter.
DialogKey dialog_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_TAB:
      return DialogKey::kTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return DialogKey::kEnter;
    case SDLK_ESCAPE:
      return DialogKey::kEscape;
    case SDLK_SPACE:
      return DialogKey::kSpace;
    case SDLK_LEFT:
      return DialogKey::kLeft;
    case SDLK_RIGHT:
      return DialogKey::kRight;
    case SDLK_UP:
      return DialogKey::kUp;
    case SDLK_DOWN:
      return DialogKey::kDown;
    case SDLK_HOME:
      return DialogKey::kHome;
    case SDLK_END:
      return DialogKey::kEnd;
    case SDLK_PAGEUP:
      return DialogKey::kPageUp;
    case SDLK_PAGEDOWN:
      return DialogKey::kPageDown;
    case SDLK_BACKSPACE:
      return DialogKey::kBackspace;
    case SDLK_DELETE:
      return DialogKey::kDelete;
    default:
      return DialogKey::kOther;
  }
}

char32_t key_letter(SDL_Keycode sym) {
  // Keycodes, so the layout's label decides: the "q" key gives U'Q'. Keypad digits have other
  // keycodes and give 0, as does every non-alphanumeric key.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char32_t>(U'A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<char32_t>(U'0' + (sym - SDLK_0));
  return 0;
}

// Only the listed buttons map. On false, out is left untouched and translate drops the event.
bool pad_button(std::uint8_t button, PadButton& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      out = PadButton::kA;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = PadButton::kB;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = PadButton::kStart;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      out = PadButton::kBack;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = PadButton::kUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = PadButton::kDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = PadButton::kLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = PadButton::kRight;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      out = PadButton::kLeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      out = PadButton::kRightShoulder;
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlDialogSurface::SdlDialogSurface(SdlWindow* host, const std::string& caption,
                                   std::function<void(const SDL_Event&)> pass_on)
    : host_(host), pass_on_(std::move(pass_on)) {
  if (host_ != nullptr) {
    // Returning here leaves window_ and renderer_ null, so ok() rests on host_ alone and every
    // later call takes the host branch.
    SDL_RaiseWindow(host_->handle());  // a modal box wants the keyboard
    return;
  }
  // Sized and shown by the first picture. The caption is data, never a format.
  const std::string title = caption.empty() ? std::string(kUntitled) : caption;
  // The 64 x 64 size is a placeholder: show() resizes the window to the first picture before
  // making it visible.
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 64,
                             SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) return;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // Falls back to a software renderer; if that fails too, ok() reports false and
  // open_dialog_surface drops the surface.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

SdlDialogSurface::~SdlDialogSurface() {
  // Text input is stopped only if set_text_input started it. The host repaints its last picture
  // over the dialog.
  if (text_input_) SDL_StopTextInput();
  if (host_ != nullptr) host_->repaint_last();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // The quit event is pushed only after the own window is gone, so the main loop sees it once the
  // dialog is closed.
  if (quit_seen_) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

DialogArea SdlDialogSurface::area() {
  DialogArea a;
  if (host_ != nullptr) {
    host_->view_size(a.width, a.height);
    a.scale = host_->picture_scale();
    return a;
  }
  SDL_Rect usable{};
  // The usable bounds of the display the own window is on; an error index below 0 is clamped to
  // display 0. Scale keeps its default here.
  const int display = window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
    a.width = usable.w;
    a.height = usable.h;
  } else {
    // Used when SDL cannot report the usable bounds.
    a.width = 640;
    a.height = 480;
  }
  return a;
}

void SdlDialogSurface::show(const DialogPicture& p) {
  if (host_ != nullptr) {
    host_->present_dialog(p);
    return;
  }
  if (renderer_ == nullptr || p.pixels == nullptr || p.width <= 0 || p.height <= 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Resizing and recentring happen only when the picture size changes, so a series of same-sized
  // pictures does not move the window.
  if (w != p.width || h != p.height) {
    SDL_SetWindowSize(window_, p.width, p.height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  // Kept so that mouse positions and the text-input rectangle can be shifted between window and
  // area coordinates.
  picture_x_ = p.x;
  picture_y_ = p.y;
  // The texture is remade only on a size change. If creation fails, texture_ is null and the next
  // call tries again.
  if (texture_ == nullptr || texture_w_ != p.width || texture_h_ != p.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 p.width, p.height);
    texture_w_ = p.width;
    texture_h_ = p.height;
    if (texture_ == nullptr) return;
  }
  // Pitch is width * 4 bytes, one ARGB8888 pixel each, with rows packed.
  SDL_UpdateTexture(texture_, nullptr, p.pixels, p.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  if (!shown_) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
  }
}

void SdlDialogSurface::set_text_input(bool on, int x, int y, int w, int h) {
  if (on) {
    // Area coordinates become window coordinates: a field at x = 120 in a picture placed at x =
    // 100 gives 20.
    SDL_Rect r{x - picture_x_, y - picture_y_, w, h};
    SDL_SetTextInputRect(&r);
    if (!text_input_) SDL_StartTextInput();
  } else if (text_input_) {
    SDL_StopTextInput();
  }
  // Tracking the state means SDL_StartTextInput and SDL_StopTextInput are each issued once per
  // change, and the destructor knows whether to stop.
  text_input_ = on;
}

bool SdlDialogSurface::ours(std::uint32_t window_id) const {
  // The own window wins when both exist. With neither, no window id matches.
  if (window_ != nullptr) return window_id == SDL_GetWindowID(window_);
  return host_ != nullptr && window_id == host_->id();
}

int SdlDialogSurface::to_area_x(std::uint32_t, int x) const {
  return host_ != nullptr ? host_->to_pixels(x, true) : x + picture_x_;
}

int SdlDialogSurface::to_area_y(std::uint32_t, int y) const {
  return host_ != nullptr ? host_->to_pixels(y, false) : y + picture_y_;
}

void SdlDialogSurface::translate(const SDL_Event& e, std::vector<DialogInput>& out) {
  using Kind = DialogInput::Kind;
  DialogInput in;
  switch (e.type) {
    case SDL_QUIT:
      // Remembered so that the destructor re-pushes the quit event after the dialog has ended.
      quit_seen_ = true;
      in.kind = Kind::kClose;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Closing a window that belongs to neither the dialog nor the host is ignored.
        if (!ours(e.window.windowID)) return;
        in.kind = Kind::kClose;
        break;
      }
      // Other events of the own window are dropped. Events of any other window, the host included,
      // go to pass_on_.
      if (window_ == nullptr || e.window.windowID != SDL_GetWindowID(window_)) {
        if (pass_on_) pass_on_(e);
      }
      return;
    case SDL_KEYDOWN: {
      in.kind = Kind::kKey;
      in.key = dialog_key(e.key.keysym.sym);
      in.letter = key_letter(e.key.keysym.sym);
      const std::uint16_t mod = e.key.keysym.mod;
      in.shift = (mod & KMOD_SHIFT) != 0;
      in.ctrl = (mod & KMOD_CTRL) != 0;
      in.alt = (mod & KMOD_ALT) != 0;
      break;
    }
    case SDL_TEXTINPUT:
      in.kind = Kind::kText;
      in.text = e.text.text;
      break;
    case SDL_TEXTEDITING:
      in.kind = Kind::kComposition;
      in.text = e.edit.text;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !ours(e.button.windowID)) return;
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? Kind::kMouseDown : Kind::kMouseUp;
      in.x = to_area_x(e.button.windowID, e.button.x);
      in.y = to_area_y(e.button.windowID, e.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (!ours(e.motion.windowID)) return;
      in.kind = Kind::kMotion;
      in.x = to_area_x(e.motion.windowID, e.motion.x);
      in.y = to_area_y(e.motion.windowID, e.motion.y);
      break;
    case SDL_MOUSEWHEEL:
      in.kind = Kind::kWheel;
      // Flipped wheels report reversed y, so negating it gives every wheel the same sign for the
      // same direction.
      in.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (!pad_button(e.cbutton.button, in.pad)) return;
      in.kind = Kind::kPad;
      break;
    default:
      return;
  }
  out.push_back(std::move(in));
}

bool SdlDialogSurface::wait_input(std::vector<DialogInput>& out, int timeout_ms) {
  SDL_Event e;
  // A timeout returns true with out unchanged; this method never returns false.
  if (SDL_WaitEventTimeout(&e, timeout_ms) == 0) return true;
  translate(e, out);
  while (SDL_PollEvent(&e) != 0) translate(e, out);
  return true;
}

}  // namespace mireta::platform
