// The desktop: display facts, the event queue, the windows' outside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_surface.h"

namespace mireta::platform {

class Joysticks;

// A window as the game configures it (client size in pixels).
struct WindowSpec {
  std::string title_utf8;
  int width = 640;
  int height = 480;
  bool resizable = false;
  bool framed = true;
  bool main = true;  // sub-windows open at (0, 0) when framed, else centred
  bool always_on_top = false;
  bool skip_taskbar = false;  // no entry in the task bar or window list
};

// One finished picture for a window: B,G,R,A rows without padding, drawn
// at the destination rectangle of the client area; the rest is black.
// Without pixels the whole client area is painted black.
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

// A display mode as the desktop lists it; `bits` is the format's own bit
// count (24 for the usual 8-bit RGB desktop format).
struct DisplayMode {
  int width = 0, height = 0, bits = 0;
  bool operator==(const DisplayMode&) const = default;
};

// The monitor a window is on.
struct DisplayInfo {
  int index = 0;
  int x = 0, y = 0, width = 0, height = 0;  // its bounds
  DisplayMode desktop;                      // the mode it runs now
  std::vector<DisplayMode> modes;
};

// How a window covers its monitor.
struct FullScreenRequest {
  enum class Kind { kOff, kDesktop, kMode };
  Kind kind = Kind::kOff;
  DisplayMode mode;  // kMode: the display mode to switch to
};

// What the windows report for the input table, on the main thread.
struct InputEvent {
  enum class Kind { kKey, kButton, kWheel, kMotion, kFocus };
  Kind kind = Kind::kKey;
  int code = 0;       // virtual-key number; wheel notches (+ away from the user)
  bool down = false;  // key/button down; focus gained
  int x = 0, y = 0;   // motion: client position
  int window = 0;     // motion and focus: the window it happened in
};
using InputHandler = std::function<void(const InputEvent&)>;

// What happens to a window, on the main thread. Sizes are in pixels.
struct WindowEvent {
  enum class Kind {
    kClose,             // the user asked to close it (or the session ends)
    kMinimised,         // it became an icon
    kMaximised,         // the window manager maximised it
    kRestored,          // back from minimised or maximised
    kResized,           // the client area is now w x h
    kExposed,           // its picture must be drawn again
    kFocus,             // gained (true) or lost keyboard focus
    kMoved,             // it moved (perhaps to another monitor)
    kToggleFullScreen,  // the full-screen key chord
  };
  Kind kind = Kind::kClose;
  int window = 0;
  int w = 0, h = 0;
  bool gained = false;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// Files dropped on a window, in the order given, as native paths.
struct DroppedPath {
  std::string native;
  bool directory = false;
};
using DropHandler = std::function<void(std::vector<DroppedPath>)>;

// One rectangle of a window's shape, in window coordinates (frame included),
// right and bottom exclusive.
struct ShapeRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ShapeRect&) const = default;
};

// The desktop's own cursor shapes; shapes a desktop lacks show the arrow.
enum class CursorShape : std::uint8_t {
  kArrow,
  kIBeam,
  kWait,
  kCrosshair,
  kUpArrow,
  kSizeNwse,
  kSizeNesw,
  kSizeWe,
  kSizeNs,
  kSizeAll,
  kNo,
  kHand,
  kWaitArrow,
  kHelp,
};

// Where a window stands among the desktop's windows.
enum class Stacking : std::uint8_t { kTopmost, kNotTopmost, kTop, kBottom, kBehindMain };

// A menu command chosen on the main thread, handed back through the event
// queue so that scripts see it on their next pass.
using MenuCommandHandler = std::function<void(int id)>;

// A key or mouse event of the main window while a menu is open there.
struct ModalInput {
  enum class Kind : std::uint8_t { kKey, kMove, kPress, kRelease, kClose };
  Kind kind = Kind::kClose;
  int code = 0;      // keys: virtual-key number
  int x = 0, y = 0;  // client position in pixels
};

// Answers a Yes/No question (caption, text; UTF-8); nullopt when no box
// could be shown.
using QuestionHandler = std::function<std::optional<bool>(const std::string&, const std::string&)>;

class Video {
 public:
  virtual ~Video() = default;
  virtual DesktopMode desktop_mode() = 0;
  // Removes and handles every queued event. Returns false once the quit
  // event came through (the running flag of the main loop).
  virtual bool pump_events() = 0;
  // Queues "close window N" as the window code would receive it (any thread).
  virtual void post_close_request(int window) = 0;
  // Brings the main window forward unless it is minimised.
  virtual void raise_main_window() = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // The cursor's position on the desktop; false when it cannot be known.
  virtual bool cursor_on_desktop(int& /*x*/, int& /*y*/) { return false; }
  // Game controllers and joysticks; nullptr without them.
  virtual Joysticks* joysticks() { return nullptr; }
  // The system's video driver, for the log.
  virtual std::string driver_name() { return "none"; }

  // Windows: created hidden, shown by their first present. Without a
  // desktop (headless) nothing is opened and presenting does nothing.
  virtual bool open_window(int /*index*/, const WindowSpec& /*spec*/) { return false; }
  virtual void close_window(int /*index*/) {}
  // The client area's size in pixels; false when the window does not exist.
  virtual bool view_size(int /*index*/, int& /*w*/, int& /*h*/) { return false; }
  virtual void present(int /*index*/, const PresentFrame& /*frame*/) {}
  virtual bool full_screen(int /*index*/) { return false; }
  virtual void set_input_handler(InputHandler /*handler*/) {}
  virtual void set_window_event_handler(WindowEventHandler /*handler*/) {}
  virtual void set_drop_handler(DropHandler /*handler*/) {}

  // Window management, all sizes in pixels of the client area.
  virtual void resize_client(int /*index*/, int /*w*/, int /*h*/) {}
  // The range the user may drag the client area to; max 0 x 0 = no limit.
  virtual void set_client_limits(int /*index*/, int /*min_w*/, int /*min_h*/, int /*max_w*/,
                                 int /*max_h*/) {}
  // Undoes a minimise or maximise the window manager already did.
  virtual void restore_window(int /*index*/) {}
  virtual void set_resizable(int /*index*/, bool /*on*/) {}
  // The monitor the window is on (the first monitor without a window).
  virtual std::optional<DisplayInfo> display_info(int /*index*/) { return std::nullopt; }
  // false when the desktop refused the change.
  virtual bool set_full_screen(int /*index*/, const FullScreenRequest& /*request*/) {
    return false;
  }
  virtual void warp_mouse(int /*x*/, int /*y*/) {}
  // Whether the desktop's screen saver may start while the program runs.
  virtual void set_screen_saver_allowed(bool /*allowed*/) {}
  // Script control of a window. What the desktop cannot do is left undone;
  // the callers keep the value they asked for.
  virtual void set_title(int /*index*/, const std::string& /*title_utf8*/) {}
  virtual void show_window(int /*index*/, bool /*shown*/) {}
  virtual void minimise_window(int /*index*/) {}
  virtual void maximise_window(int /*index*/) {}
  virtual bool window_minimised(int /*index*/) { return false; }
  // The top-left corner of the window's frame on the desktop.
  virtual bool window_position(int /*index*/, int& /*x*/, int& /*y*/) { return false; }
  virtual void move_window(int /*index*/, int /*x*/, int /*y*/) {}
  // Main thread, after a press on the window's drag layer: moves the window
  // with the mouse until the left button is released.
  virtual void drag_window(int /*index*/) {}
  virtual void set_stacking(int /*index*/, Stacking /*stacking*/) {}
  // Gives the window the keyboard focus and brings it forward.
  virtual void activate_window(int /*index*/) {}
  // Draws the user's eye to the window; false when the desktop cannot.
  virtual bool flash_window(int /*index*/) { return false; }
  // Cuts the window to the rectangles; false when the desktop cannot.
  virtual bool apply_window_region(int /*index*/, const std::vector<ShapeRect>& /*rects*/) {
    return false;
  }
  virtual void set_cursor_shape(CursorShape /*shape*/) {}
  // A cursor from B,G,R,A rows (straight alpha) with its hot spot inside
  // it; false when the desktop cannot make it (the cursor is unchanged).
  virtual bool set_picture_cursor(const std::uint8_t* /*bgra*/, int /*w*/, int /*h*/, int /*hot_x*/,
                                  int /*hot_y*/) {
    return false;
  }
  // Moves the cursor to a client position of window `index`.
  virtual void warp_in_window(int /*index*/, int /*x*/, int /*y*/) {}
  // Main thread, while a menu is open: waits up to `timeout_ms` for the
  // main window's next key or mouse event (other events are handled as
  // usual). false when nothing came; without a desktop, `out` says close.
  virtual bool next_modal_input(ModalInput& out, int /*timeout_ms*/) {
    out = ModalInput{};
    return true;
  }
  // Queues a chosen menu command for the handler (any thread).
  virtual void post_menu_command(int /*id*/) {}
  virtual void set_menu_command_handler(MenuCommandHandler /*handler*/) {}

  // A Yes/No question box; nullopt when no box could be shown.
  virtual std::optional<bool> ask_yes_no(const std::string& /*caption_utf8*/,
                                         const std::string& /*text_utf8*/) {
    return std::nullopt;
  }
  // Who answers ask_yes_no from now on (the engine's own dialog).
  virtual void set_question_handler(QuestionHandler /*handler*/) {}
  // Where the engine's own dialog is drawn: over the main window when it
  // is open, else in a window of its own titled `caption_utf8`. Main thread
  // only; nullptr without a desktop.
  virtual std::unique_ptr<DialogSurface> open_dialog_surface(const std::string& /*caption_utf8*/) {
    return nullptr;
  }
};

}  // namespace mireta::platform
