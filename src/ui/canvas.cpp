/*
 * Implements the canvas: 4 bytes per pixel with straight alpha, plus a clip rectangle that is
 * always kept inside the picture. Drawing goes through blend, a coverage-weighted "over" of one
 * pixel, or set, which replaces pixels raw. fill, frame and dotted_frame are built on these two.
 * disc, line and triangle use paint_shape, which tests 4 x 4 sample points per pixel against a
 * shape and blends with the share that falls inside.
 */
#include "ui/canvas.h"

#include <cmath>
#include <cstddef>

namespace mireta::ui {
namespace {

// Samples per pixel side when smoothing the edges of shapes.
constexpr int kSamples = 4;

// Offset of pixel (x, y), computed in size_t so large pictures do not overflow int. For example,
// width 100 at (3, 2) gives (200 + 3) x 4 = 812.
std::size_t offset(int width, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)) *
         4;
}

}  // namespace

// Negative sizes become 0, and the clip starts as the whole picture.
Canvas::Canvas(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0),
      clip_{0, 0, width_, height_} {}

// Bytes 0 to 3 of the pixel are reassembled into 0xAARRGGBB, least significant byte first.
Colour Canvas::pixel(int x, int y) const {
  if (!bounds().contains(x, y)) return 0;
  const std::uint8_t* p = pixels_.data() + offset(width_, x, y);
  return static_cast<Colour>(p[0]) | static_cast<Colour>(p[1]) << 8 |
         static_cast<Colour>(p[2]) << 16 | static_cast<Colour>(p[3]) << 24;
}

// The clip is intersected with the bounds, so every later write through clip_ stays inside the
// buffer.
Rect Canvas::set_clip(const Rect& clip) {
  const Rect old = clip_;
  clip_ = clip.intersect(bounds());
  return old;
}

void Canvas::blend(int x, int y, Colour c, std::uint32_t coverage) {
  if (!clip_.contains(x, y)) return;
  // The effective alpha is the colour's alpha times coverage over 255, rounded. For example, alpha
  // 128 with coverage 128 gives (16384 + 127) / 255 = 64, and a result of 0 leaves the pixel
  // untouched.
  const std::uint32_t a = ((c >> 24) * std::min<std::uint32_t>(coverage, 255) + 127) / 255;
  if (a == 0) return;
  std::uint8_t* p = pixels_.data() + offset(width_, x, y);
  const std::uint32_t src[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
  const std::uint32_t da = p[3];
  // Straight alpha "over": out_a = a + da (1 - a); colours weighted by their alphas.
  const std::uint32_t out_a = a + (da * (255 - a) + 127) / 255;
  for (int k = 0; k < 3; ++k) {
    // Each channel is weighted by its alpha and divided by out_a x 255 with rounding. Opaque paint
    // over a transparent pixel (a 255, da 0, out_a 255) returns the source channel exactly.
    const std::uint32_t weighted = src[k] * a * 255 + p[k] * da * (255 - a);
    p[k] = static_cast<std::uint8_t>(out_a == 0 ? 0 : (weighted + out_a * 255 / 2) / (out_a * 255));
  }
  p[3] = static_cast<std::uint8_t>(out_a);
}

void Canvas::set(const Rect& r, Colour c) {
  const Rect a = r.intersect(clip_);
  for (int y = a.y; y < a.bottom(); ++y) {
    for (int x = a.x; x < a.right(); ++x) {
      std::uint8_t* p = pixels_.data() + offset(width_, x, y);
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
      p[3] = static_cast<std::uint8_t>(c >> 24);
    }
  }
}

void Canvas::fill(const Rect& r, Colour c) {
  // An opaque colour gives the same result by plain replacement, so it skips blending.
  if ((c >> 24) == 0xFF) return set(r, c);
  const Rect a = r.intersect(clip_);
  for (int y = a.y; y < a.bottom(); ++y)
    for (int x = a.x; x < a.right(); ++x) blend(x, y, c);
}

void Canvas::frame(const Rect& r, Colour c, int thickness) {
  // The thickness is at least 1 and at most half of each side plus one; for a 10 x 4 rectangle
  // with thickness 5, t = min(5, 6, 3) = 3. Side bands are h - 2t tall, and a height of 0 or less
  // draws nothing.
  const int t = std::max(1, std::min({thickness, r.w / 2 + 1, r.h / 2 + 1}));
  fill({r.x, r.y, r.w, t}, c);
  fill({r.x, r.bottom() - t, r.w, t}, c);
  fill({r.x, r.y + t, t, r.h - 2 * t}, c);
  fill({r.right() - t, r.y + t, t, r.h - 2 * t}, c);
}

// Every other pixel, counted from the top-left corner along each side, is blended.
void Canvas::dotted_frame(const Rect& r, Colour c) {
  if (r.empty()) return;
  for (int x = r.x; x < r.right(); ++x) {
    if (((x - r.x) & 1) == 0) {
      blend(x, r.y, c);
      blend(x, r.bottom() - 1, c);
    }
  }
  for (int y = r.y; y < r.bottom(); ++y) {
    if (((y - r.y) & 1) == 0) {
      blend(r.x, y, c);
      blend(r.right() - 1, y, c);
    }
  }
}

namespace {

// Paints the pixels of `box` whose samples `inside` accepts, by the share accepted.
template <typename Inside>
void paint_shape(Canvas& canvas, const Rect& box, Colour c, Inside inside) {
  // Each pixel of box ∩ clip is sampled at 16 sub-pixel centres. Coverage is hits x 255 / 16, so 8
  // hits gives 127, and pixels with no hits are skipped.
  const Rect a = box.intersect(canvas.clip());
  for (int y = a.y; y < a.bottom(); ++y) {
    for (int x = a.x; x < a.right(); ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
        }
      }
      if (hits > 0)
        canvas.blend(x, y, c, static_cast<std::uint32_t>(hits * 255 / (kSamples * kSamples)));
    }
  }
}

// The integer rectangle enclosing both points, padded by `pad`, with floor and ceil rounding
// outwards.
Rect bounding(double x0, double y0, double x1, double y1, double pad) {
  const int l = static_cast<int>(std::floor(std::min(x0, x1) - pad));
  const int t = static_cast<int>(std::floor(std::min(y0, y1) - pad));
  const int r = static_cast<int>(std::ceil(std::max(x0, x1) + pad));
  const int b = static_cast<int>(std::ceil(std::max(y0, y1) + pad));
  return {l, t, r - l, b - t};
}

}  // namespace

// The radius comes from the smaller side, so a non-square rectangle gets a circle centred in it.
void Canvas::disc(const Rect& r, Colour c) {
  const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
  const double rad = std::min(r.w, r.h) / 2.0;
  paint_shape(*this, r, c, [&](double px, double py) {
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= rad * rad;
  });
}

// Each sample is tested by its distance to the segment, with the projection clamped to the ends,
// so the line ends are round. A zero-length line draws a dot of the given thickness.
void Canvas::line(double x0, double y0, double x1, double y1, double thickness, Colour c) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  const double half = thickness / 2;
  paint_shape(*this, bounding(x0, y0, x1, y1, half + 1), c, [&](double px, double py) {
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return ex * ex + ey * ey <= half * half;
  });
}

// A sample is inside when all three edge values share a sign, so triangles of either winding fill;
// points on an edge count as inside.
void Canvas::triangle(double ax, double ay, double bx, double by, double cx, double cy, Colour c) {
  const auto edge = [](double x0, double y0, double x1, double y1, double px, double py) {
    return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
  };
  const Rect all = bounding(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}),
                            std::max({ay, by, cy}), 1);
  paint_shape(*this, all, c, [&](double px, double py) {
    const double e0 = edge(ax, ay, bx, by, px, py);
    const double e1 = edge(bx, by, cx, cy, px, py);
    const double e2 = edge(cx, cy, ax, ay, px, py);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
  });
}

}  // namespace mireta::ui
