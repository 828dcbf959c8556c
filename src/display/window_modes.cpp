/*
 * Turns window settings and sizes into decisions without touching any window. Close requests
 * become actions, and style flags follow from the window index and the project's flags. The view
 * and output sizes follow from the game, desktop and display-mode sizes. choose_output picks by
 * the player's scaling choice and otherwise uses compute_output_size with the settings' own rules;
 * integer_fit also falls back to it when not even one whole multiple of the game fits.
 */
#include "display/window_modes.h"

#include <algorithm>

namespace mireta::display {

CloseAction close_action(int window, std::uint8_t close_state) {
  switch (close_state) {
    case 0:
      return CloseAction::kReport;
    case 1:
      return CloseAction::kAsk;
    case 3:
      // The main window cannot be closed on its own: closing it ends the program.
      return window > 0 ? CloseAction::kCloseWindow : CloseAction::kQuit;
    // Every state other than 0, 1 and 3, state 2 included, ends the program.
    default:
      return CloseAction::kQuit;
  }
}

// Only window 0 follows the framed and resizable flags: a sub-window asked for without a frame is
// still framed and fixed, so it stays on top in screen-saver mode.
WindowStyle window_style(int window, bool framed, bool resizable, bool screen_saver) {
  WindowStyle s;
  const bool main = window == 0;
  s.framed = !main || framed;
  s.resizable = main && resizable;
  s.always_on_top = s.framed && screen_saver;
  s.skip_taskbar = main && !s.framed;
  return s;
}

// Example: game 640x480 on a 1920x1080 desktop gives r = 1.333 and m = 120, so min is 160x120;
// by_width is 1440 and largest is 1080, so max is 1440x1080.
ClientLimits client_limits(Size game, Size desktop) {
  const double r = game.h > 0 ? static_cast<double>(game.w) / game.h : 1.0;
  const std::int32_t m = std::min(game.w, game.h) / 4;
  // A zero-width game has r = 0 and is limited by the desktop height alone.
  const double by_width = r > 0 ? desktop.w / r : desktop.h;
  const double largest = std::min(by_width, static_cast<double>(desktop.h));
  ClientLimits l;
  l.min = {static_cast<std::int32_t>(r * m), m};
  l.max = {static_cast<std::int32_t>(r * largest), static_cast<std::int32_t>(largest)};
  return l;
}

namespace {

// Truncated width per thousand of height, so 1920x1080 and 1280x720 both give 1777; a zero height
// gives -1.
std::int64_t aspect_key(int w, int h) {
  return h > 0 ? std::int64_t{w} * 1000 / h : -1;
}

}  // namespace

Size choose_full_screen_view(std::span<const platform::DisplayMode> modes,
                             const platform::DisplayMode& desktop, Size game, int depth_bits,
                             bool change_resolution) {
  const Size whole{desktop.width, desktop.height};
  if (!change_resolution) return whole;
  const std::int64_t aspect = aspect_key(desktop.width, desktop.height);
  const platform::DisplayMode* best = nullptr;
  for (const platform::DisplayMode& m : modes) {
    if (aspect_key(m.width, m.height) != aspect || m.width < game.w || m.height < game.h ||
        m.bits != depth_bits)
      continue;
    // A mode replaces the best only when it is smaller in both sides, so for equal or crossing
    // sizes the earlier mode in the list is kept.
    if (best == nullptr || (m.width < best->width && m.height < best->height)) best = &m;
  }
  return best != nullptr ? Size{best->width, best->height} : whole;
}

const platform::DisplayMode* find_mode(std::span<const platform::DisplayMode> modes, Size size,
                                       int depth_bits) {
  for (const platform::DisplayMode& m : modes) {
    if (m.width == size.w && m.height == size.h && m.bits == depth_bits) return &m;
  }
  return nullptr;
}

namespace {

Size integer_fit(Size game, Size view, Size desktop) {
  // A game without a size cannot be multiplied; the picture fills the view.
  if (game.w <= 0 || game.h <= 0) return view;
  // Example: game 320x240 in a 1000x800 view gives k = min(3, 3) = 3, so the output is 960x720; a
  // view smaller than the game gives k = 0.
  const std::int32_t k = std::min(view.w / game.w, view.h / game.h);
  if (k < 1) return compute_output_size(game, view, 1, false, desktop);
  return {game.w * k, game.h * k};
}

}  // namespace

Size choose_output(Size game, Size view, const ViewMode& mode) {
  switch (mode.choice) {
    case ScalingChoice::kInteger:
      return integer_fit(game, view, mode.desktop);
    case ScalingChoice::kStretch:
      return view;
    case ScalingChoice::kOriginal:
      break;
  }
  // Full screen uses the settings' scale mode and ignores the maximised flag.
  if (mode.full_screen)
    return compute_output_size(game, view, mode.scale_mode, false, mode.desktop);
  // Windowed, the client area is kept at the game's aspect; fitting also
  // covers a window manager that did not take the fitted size.
  return compute_output_size(game, view, 1, mode.maximised, mode.desktop);
}

}  // namespace mireta::display
