// The four SDL windows and what their events mean to the window code:
// window events, the full-screen key chord and dropped files.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl_window.h"
#include "platform/video.h"

namespace mireta::platform {

class SdlWindows {
 public:
  static constexpr int kCount = 4;

  bool open(int index, const WindowSpec& spec);
  void close(int index);
  void close_all();
  // nullptr when window `index` is not open.
  SdlWindow* at(int index) const;
  // The index of the window with SDL's id, -1 when it is none of ours.
  int index_of(std::uint32_t window_id) const;

  void set_event_handler(WindowEventHandler handler) { events_ = std::move(handler); }
  void set_drop_handler(DropHandler handler) { drops_ = std::move(handler); }
  // Reports what the event means; true when nothing else should see it.
  bool handle(const SDL_Event& event);

  // A position in window units as pixels of that window's client area
  // (they differ on high-DPI screens).
  int to_pixels_x(std::uint32_t window_id, int x) const;
  int to_pixels_y(std::uint32_t window_id, int y) const;

  // A Yes/No box over the main window; nullopt when none could be shown.
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) const;

 private:
  bool handle_window_event(const SDL_WindowEvent& e);
  bool handle_drop(const SDL_DropEvent& e);
  void report(WindowEvent::Kind kind, int index, bool gained = false);

  std::array<std::unique_ptr<SdlWindow>, kCount> windows_;
  WindowEventHandler events_;
  DropHandler drops_;
  std::vector<DroppedPath> dropping_;
};

}  // namespace mireta::platform
