// The desktop: display facts, the event queue, the windows' outside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mireta::platform {

// A window as the game configures it (client size in pixels).
struct WindowSpec {
  std::string title_utf8;
  int width = 640;
  int height = 480;
  bool resizable = false;
  bool framed = true;
};

// One finished picture for a window: B,G,R,A rows without padding, drawn
// at the destination rectangle of the client area; the rest is black.
struct PresentFrame {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int dst_x = 0, dst_y = 0, dst_w = 0, dst_h = 0;
};

struct DesktopMode {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;
  int refresh_rate = -1;  // below 60 Hz or unknown: -1
};

// What the windows report for the input table, on the main thread.
struct InputEvent {
  enum class Kind { kKey, kButton, kWheel, kMotion, kFocus };
  Kind kind = Kind::kKey;
  int code = 0;       // virtual-key number; wheel notches (+ away from the user)
  bool down = false;  // key/button down; focus gained
  int x = 0, y = 0;   // motion: client position
};
using InputHandler = std::function<void(const InputEvent&)>;

class Video {
 public:
  virtual ~Video() = default;
  virtual DesktopMode desktop_mode() = 0;
  // Removes and handles every queued event. Returns false once the quit
  // event came through (the running flag of the main loop).
  virtual bool pump_events() = 0;
  // Queues "close window N" as the window code would receive it.
  virtual void post_close_request(int window) = 0;
  // Brings the main window forward unless it is minimised.
  virtual void raise_main_window() = 0;
  virtual void set_cursor_visible(bool visible) = 0;

  // Windows: created hidden, shown by their first present. Without a
  // desktop (headless) nothing is opened and presenting does nothing.
  virtual bool open_window(int /*index*/, const WindowSpec& /*spec*/) { return false; }
  // The client area's size in pixels; false when the window does not exist.
  virtual bool view_size(int /*index*/, int& /*w*/, int& /*h*/) { return false; }
  virtual void present(int /*index*/, const PresentFrame& /*frame*/) {}
  virtual bool full_screen(int /*index*/) { return false; }
  virtual void set_input_handler(InputHandler /*handler*/) {}
};

}  // namespace mireta::platform
