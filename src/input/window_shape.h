// A window's shape cut out of a picture: every row's runs of non-black
// pixels become one-pixel-high rectangles; the picture's alpha is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace mireta::input {

// The shape fails when it would take this many rectangles.
inline constexpr std::size_t kShapeRectLimit = 2000;

// Rows of B,G,R,A pixels, `width` wide without padding. false, with `out`
// cleared, when the runs reach the limit.
bool build_shape_runs(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                      std::vector<platform::ShapeRect>& out);

// Whether a left press at (mouse_x, mouse_y) in a window starts a drag by the
// drag layer, which lies at (x0, y0) in that window: the press must be inside
// the layer's rectangle and over a pixel that is not pure black. The mouse
// must first lie within (0, 0) .. (width, height) of the layer itself, as the
// window code tests it.
bool drag_hit(std::int32_t mouse_x, std::int32_t mouse_y, std::int64_t x0, std::int64_t y0,
              std::int32_t width, std::int32_t height, const std::uint8_t* bgra);

}  // namespace mireta::input
