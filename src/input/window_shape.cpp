/*
 * Cuts a window shape out of a BGRA picture, one rectangle per run of non-black pixels per row.
 * drag_hit tests a press position against the same black rule inside the drag layer.
 */
#include "input/window_shape.h"

namespace mireta::input {
namespace {

bool is_black(const std::uint8_t* px) {
  return px[0] == 0 && px[1] == 0 && px[2] == 0;
}

}  // namespace

bool build_shape_runs(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                      std::vector<platform::ShapeRect>& out) {
  out.clear();
  // A missing or empty picture gives an empty shape and counts as success.
  if (bgra == nullptr || width <= 0 || height <= 0) return true;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * stride;
    std::int32_t x = 0;
    while (x < width) {
      while (x < width && is_black(row + static_cast<std::size_t>(x) * 4)) ++x;
      if (x == width) break;
      const std::int32_t start = x;
      while (x < width && !is_black(row + static_cast<std::size_t>(x) * 4)) ++x;
      // The run's end x is exclusive and the rectangle covers a single row. For example, pixels
      // 2..4 non-black in row 3 push {2, 3, 5, 4}.
      out.push_back({start, y, x, y + 1});
      // The check runs after the push, so reaching exactly kShapeRectLimit rectangles already
      // fails. At most 1999 rectangles can succeed.
      if (out.size() >= kShapeRectLimit) {
        out.clear();
        return false;
      }
    }
  }
  return true;
}

bool drag_hit(std::int32_t mouse_x, std::int32_t mouse_y, std::int64_t x0, std::int64_t y0,
              std::int32_t width, std::int32_t height, const std::uint8_t* bgra) {
  if (bgra == nullptr || mouse_x < 0 || mouse_y < 0 || mouse_x >= width || mouse_y >= height)
    return false;
  // The layer's inclusive bounds in window coordinates. For example, x0 = 10 and width 20 give x1
  // = 29.
  const std::int64_t x1 = x0 + width - 1, y1 = y0 + height - 1;
  if (mouse_x < x0 || mouse_x > x1 || mouse_y < y0 || mouse_y > y1) return false;
  // Pixel index inside the layer picture, counted from the layer's own origin. The picture is read
  // as rows `width` pixels wide with 4 bytes per pixel.
  const std::size_t px = static_cast<std::size_t>(mouse_y - y0) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(mouse_x - x0);
  return !is_black(bgra + px * 4);
}

}  // namespace mireta::input
