/*
 * Computes the size and the place of the scaled game picture inside the view, in integer sizes.
 * compute_output_size chooses by scale mode and caps oversize results at half the desktop.
 * fit_or_cover keeps the game's aspect by cross-multiplying in 64 bits, output_offset centres the
 * result, and fit_client fits a window size to the game's aspect ratio.
 */
#include "display/presentation_geometry.h"

#include <algorithm>

namespace mireta::display {
namespace {

// Fit or cover, comparing vh against gh * vw / gw as real numbers.
Size fit_or_cover(Size g, Size v, bool cover) {
  if (g.w <= 0 || g.h <= 0) return v;  // a zero divisor keeps the view's side
  // Compares v.h / v.w with g.h / g.w without division. For a 4x3 game in a 100x100 view: 400 >
  // 300, so the view is taller; fit gives 100x75 and cover gives 133x100.
  const bool taller = std::int64_t{v.h} * g.w > std::int64_t{g.h} * v.w;
  const auto by_width = Size{v.w, static_cast<std::int32_t>(std::int64_t{g.h} * v.w / g.w)};
  const auto by_height = Size{static_cast<std::int32_t>(std::int64_t{g.w} * v.h / g.h), v.h};
  return (taller != cover) ? by_width : by_height;
}

}  // namespace

Size compute_output_size(Size game, Size view, int scale_mode, bool maximised, Size desktop) {
  Size out;
  if (scale_mode == 1 || maximised) {
    out = fit_or_cover(game, view, false);
  } else if (scale_mode == 2) {
    // Cover returns before the desktop cap, because it is meant to overflow the view.
    return fit_or_cover(game, view, true);
  } else if (scale_mode == 3) {
    out = view;
  } else {
    out = game;
  }
  // Either side too large replaces both with half of the desktop.
  if (out.w > desktop.w || out.h > desktop.h) out = {desktop.w / 2, desktop.h / 2};
  return out;
}

Point output_offset(Size view, Size output) {
  return {(view.w - output.w) / 2, (view.h - output.h) / 2};
}

Size fit_client(Size game, Size available, Size desktop) {
  const Size a{std::min(available.w, desktop.w), std::min(available.h, desktop.h)};
  // A game with no height counts as square.
  const double r = game.h > 0 ? static_cast<double>(game.w) / game.h : 1.0;
  if (a.h <= 0 || a.w <= 0) return a;
  // For a 16:9 game in 1000x1000, r is about 1.78, which is not below 1, so the width is kept and
  // the height rounds to 563.
  if (r < static_cast<double>(a.w) / a.h) return {static_cast<std::int32_t>(r * a.h + 0.5), a.h};
  return {a.w, static_cast<std::int32_t>(a.w / r + 0.5)};
}

}  // namespace mireta::display
