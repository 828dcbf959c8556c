// The widget kit's drawing target and primitives: a B, G, R, A picture with
// straight alpha, a clip rectangle, filled and framed rectangles and
// anti-aliased discs. Every drawing call keeps to the clip and the picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mireta::ui {

// 0xAARRGGBB.
using Colour = std::uint32_t;

constexpr Colour rgb(std::uint32_t rrggbb) {
  return 0xFF000000u | (rrggbb & 0xFFFFFFu);
}
constexpr Colour with_alpha(Colour c, std::uint32_t alpha) {
  return (c & 0xFFFFFFu) | ((alpha & 0xFFu) << 24);
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;

  int right() const { return x + w; }   // one past the last column
  int bottom() const { return y + h; }  // one past the last row
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(int px, int py) const {
    return px >= x && py >= y && px < right() && py < bottom();
  }
  bool contains(const Rect& r) const {
    return r.empty() || (r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom());
  }
  bool overlaps(const Rect& r) const { return !intersect(r).empty(); }
  Rect intersect(const Rect& r) const {
    const int l = std::max(x, r.x), t = std::max(y, r.y);
    const int rr = std::min(right(), r.right()), b = std::min(bottom(), r.bottom());
    return {l, t, std::max(0, rr - l), std::max(0, b - t)};
  }
  // Shrunk by `d` on every side (grown when negative).
  Rect inset(int d) const { return {x + d, y + d, std::max(0, w - 2 * d), std::max(0, h - 2 * d)}; }
  bool operator==(const Rect&) const = default;
};

class Canvas {
 public:
  // A transparent picture; sizes below 0 count as 0.
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Rows of width x 4 bytes, top-down.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  // The colour at (x, y); 0 outside.
  Colour pixel(int x, int y) const;

  // Drawing keeps inside `clip` (and the picture). Returns the old clip.
  Rect set_clip(const Rect& clip);
  Rect clip() const { return clip_; }
  Rect bounds() const { return {0, 0, width_, height_}; }

  // Paints `c` over the pixel with `coverage` (0-255) times its alpha.
  void blend(int x, int y, Colour c, std::uint32_t coverage = 255);
  // Replaces the pixels (alpha included).
  void set(const Rect& r, Colour c);
  // Paints `c` over the rectangle.
  void fill(const Rect& r, Colour c);
  // The rectangle's border, `thickness` pixels inwards.
  void frame(const Rect& r, Colour c, int thickness = 1);
  // Every other pixel of the border: the keyboard focus.
  void dotted_frame(const Rect& r, Colour c);
  // A disc centred in `r`, edges smoothed.
  void disc(const Rect& r, Colour c);
  // A line `thickness` wide from (x0, y0) to (x1, y1), edges smoothed.
  void line(double x0, double y0, double x1, double y1, double thickness, Colour c);
  // A filled triangle, edges smoothed.
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, Colour c);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  Rect clip_;
};

}  // namespace mireta::ui
