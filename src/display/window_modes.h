// The rules of the windows' modes as pure functions: what closing a window
// does, the size range of a resizable main window, the display mode full
// screen switches to, and how the picture is fitted into the view.
#pragma once

#include <cstdint>
#include <span>

#include "display/presentation_geometry.h"
#include "platform/video.h"

namespace mireta::display {

// What a close request does, by the window's close state: 0 tell the
// scripts, 1 ask the user, 2 end the program, 3 close this sub-window only.
enum class CloseAction { kReport, kAsk, kQuit, kCloseWindow };
CloseAction close_action(int window, std::uint8_t close_state);

// The outside of a window as the project configures it: the main window
// framed or borderless, with or without a sizing border. Sub-windows are
// always framed and fixed. A framed window stays on top in screen-saver
// mode; a borderless main window keeps out of the task bar.
struct WindowStyle {
  bool framed = true;
  bool resizable = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool operator==(const WindowStyle&) const = default;
};
WindowStyle window_style(int window, bool framed, bool resizable, bool screen_saver);

// The client sizes a windowed main window may be dragged to: a quarter of
// the game's smaller side at the game's aspect, up to the largest client of
// that aspect the desktop holds.
struct ClientLimits {
  Size min, max;
  bool operator==(const ClientLimits&) const = default;
};
ClientLimits client_limits(Size game, Size desktop);

// The view full screen uses: with change-resolution on, the smallest mode of
// the desktop's aspect (width * 1000 / height) at least the game's size with
// the full-screen depth; otherwise, or when none qualifies, the desktop.
Size choose_full_screen_view(std::span<const platform::DisplayMode> modes,
                             const platform::DisplayMode& desktop, Size game, int depth_bits,
                             bool change_resolution);
// A display mode of exactly that size and depth, if the desktop has one.
const platform::DisplayMode* find_mode(std::span<const platform::DisplayMode> modes, Size size,
                                       int depth_bits);

// How the picture fills the view. kOriginal keeps the window and full-screen
// rules of the settings; the others are player choices that apply
// everywhere.
enum class ScalingChoice { kOriginal, kInteger, kStretch };

struct ViewMode {
  bool full_screen = false;
  bool maximised = false;
  int scale_mode = 1;  // the settings' full-screen scaling (0 unscaled .. 3 stretch)
  ScalingChoice choice = ScalingChoice::kOriginal;
  Size desktop{1 << 30, 1 << 30};
};
// The output size of the picture inside the view.
Size choose_output(Size game, Size view, const ViewMode& mode);

}  // namespace mireta::display
