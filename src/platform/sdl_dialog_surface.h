// The engine's dialogs on an SDL desktop: drawn over the main window's
// dimmed picture, or in a small window of their own when there is no main
// window, with SDL's keyboard, text-input, mouse and controller events
// turned into dialog input.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dialog_surface.h"
#include "platform/sdl_window.h"

namespace mireta::platform {

class SdlDialogSurface final : public DialogSurface {
 public:
  // Over `host` when given; else a window titled `caption`. Window events
  // other than closing go to `pass_on` (the window code keeps track of
  // sizes while the dialog is open).
  SdlDialogSurface(SdlWindow* host, const std::string& caption,
                   std::function<void(const SDL_Event&)> pass_on);
  ~SdlDialogSurface() override;
  SdlDialogSurface(const SdlDialogSurface&) = delete;
  SdlDialogSurface& operator=(const SdlDialogSurface&) = delete;

  // false when no window could be made.
  bool ok() const { return host_ != nullptr || renderer_ != nullptr; }

  DialogArea area() override;
  void show(const DialogPicture& picture) override;
  bool wait_input(std::vector<DialogInput>& out, int timeout_ms) override;
  void set_text_input(bool on, int x, int y, int w, int h) override;

 private:
  void translate(const SDL_Event& e, std::vector<DialogInput>& out);
  bool ours(std::uint32_t window_id) const;
  int to_area_x(std::uint32_t window_id, int x) const;
  int to_area_y(std::uint32_t window_id, int y) const;

  SdlWindow* host_ = nullptr;
  SDL_Window* window_ = nullptr;  // the own window
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  int picture_x_ = 0, picture_y_ = 0;  // the own window shows the picture only
  bool shown_ = false;
  bool text_input_ = false;
  bool quit_seen_ = false;  // the session ends: passed on once the dialog is gone
  std::function<void(const SDL_Event&)> pass_on_;
};

}  // namespace mireta::platform
