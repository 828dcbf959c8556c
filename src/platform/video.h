// The desktop: display facts, the event queue, the windows' outside.
#pragma once

namespace mireta::platform {

struct DesktopMode {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;
  int refresh_rate = -1;  // below 60 Hz or unknown: -1
};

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
};

}  // namespace mireta::platform
