/*
 * Implements the numbered picture effects as loops over an inclusive area of a four-byte-per-pixel
 * picture. run_picture_effect maps each effect code to one helper. Most helpers go through Walk,
 * which reads source pixel (x, y) and writes result pixel (x - x0, y - y0) of an area-sized
 * output, while threshold and the fills change a whole-sized picture in place. All box blurs share
 * box_blur, which runs a row pass, a column pass, or a row pass into a temporary followed by a
 * column pass. Swirl keeps its distance table in the caller's SwirlTable and scatter draws from
 * the caller's generator, so those context pointers must be set.
 */
#include "image/picture_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace mireta::image {
namespace {

// Degrees to radians, used by the waves and the swirl.
constexpr double kRadiansPerDegree = 0.017453292;

std::uint8_t u8(int v) {
  return static_cast<std::uint8_t>(v);
}

// Source pixel (x, y) of the area and result pixel (x - x0, y - y0).
struct Walk {
  const PixelImage& src;
  const EffectArea& a;
  PixelImage& out;

  const std::uint8_t* in(std::int32_t x, std::int32_t y) const {
    return src.row(y) + std::size_t{4} * static_cast<std::size_t>(x);
  }
  std::uint8_t* at(std::int32_t x, std::int32_t y) const {
    return out.row(y - a.y0) + std::size_t{4} * static_cast<std::size_t>(x - a.x0);
  }
};

// Applies `f(result, source)` to every pixel of the area.
template <typename F>
void each_pixel(const Walk& w, F f) {
  for (std::int32_t y = w.a.y0; y <= w.a.y1; ++y) {
    const std::uint8_t* s = w.in(w.a.x0, y);
    std::uint8_t* d = w.at(w.a.x0, y);
    for (std::int32_t x = w.a.x0; x <= w.a.x1; ++x, s += 4, d += 4) f(d, s);
  }
}

// The same for effects that change a whole-sized picture in place.
template <typename F>
void each_pixel_in_place(PixelImage& pic, const EffectArea& a, F f) {
  for (std::int32_t y = a.y0; y <= a.y1; ++y) {
    std::uint8_t* d = pic.row(y) + std::size_t{4} * static_cast<std::size_t>(a.x0);
    for (std::int32_t x = a.x0; x <= a.x1; ++x, d += 4) f(d);
  }
}

void copy_area(const Walk& w) {
  for (std::int32_t y = w.a.y0; y <= w.a.y1; ++y)
    std::memcpy(w.at(w.a.x0, y), w.in(w.a.x0, y), std::size_t{4} * w.a.width());
}

void brightness(const Walk& w, std::int32_t v) {
  // 128 leaves colours unchanged; v = 200 adds 72 to each colour byte, clamped to 255, and alpha
  // is copied.
  const int shift = v - 128;
  each_pixel(w, [shift](std::uint8_t* d, const std::uint8_t* s) {
    for (int c = 0; c < 3; ++c) d[c] = u8(std::clamp(s[c] + shift, 0, 255));
    d[3] = s[3];
  });
}

void negative(const Walk& w) {
  each_pixel(w, [](std::uint8_t* d, const std::uint8_t* s) {
    for (int c = 0; c < 3; ++c) d[c] = u8(255 - s[c]);
    d[3] = s[3];
  });
}

void sepia(const Walk& w) {
  each_pixel(w, [](std::uint8_t* d, const std::uint8_t* s) {
    // The weights sum to 1024, so y is the weighted grey level times 2^20; white gives 210, 254
    // and 255 after the offsets, floor and cap.
    const std::int64_t y = (117 * std::int64_t{s[0]} + 601 * s[1] + 306 * s[2]) * 1024;
    d[0] = u8(static_cast<int>(std::max<std::int64_t>(0, (y - 46347025) / 1048576)));
    d[1] = u8(static_cast<int>(std::max<std::int64_t>(0, (y - 287585) / 1048576)));
    d[2] = u8(static_cast<int>(std::min<std::int64_t>(255, (y + 18748416) >> 20)));
    d[3] = s[3];
  });
}

// The source column is mirrored across the whole picture, not the area: with width 100 and x0 =
// 10, output column 0 reads source column 89.
void mirror(const Walk& w) {
  for (std::int32_t y = w.a.y0; y <= w.a.y1; ++y)
    for (std::int32_t x = w.a.x0; x <= w.a.x1; ++x)
      std::memcpy(w.at(x, y), w.in(w.src.width - 1 - x, y), 4);
}

void flip(const Walk& w) {
  const std::int32_t rows = w.a.height();
  for (std::int32_t k = 0; k < rows; ++k)
    std::memcpy(w.out.row(k), w.in(w.a.x0, rows - 1 - k), std::size_t{4} * w.a.width());
}

// Byte c of v sets channel c: above 128 it pulls values toward 255, below 128 toward 0, and 128
// leaves them. Example q = 192: up = 64, so 100 maps to 100 + (64 x 155 >> 7) = 177. The 256-entry
// tables are built once, then each pixel is a lookup.
void colour_shift(const Walk& w, std::int32_t v) {
  std::uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    const int q = (static_cast<std::uint32_t>(v) >> (8 * c)) & 0xFF;
    const int up = q >= 128 ? q - 128 : 0;
    const int down = q <= 128 ? 128 - q : 0;
    for (int i = 0; i < 256; ++i) table[c][i] = u8(i + ((up * (255 - i)) >> 7) - ((down * i) >> 7));
  }
  each_pixel(w, [&table](std::uint8_t* d, const std::uint8_t* s) {
    for (int c = 0; c < 3; ++c) d[c] = table[c][s[c]];
    d[3] = s[3];
  });
}

void saturation(const Walk& w, std::int32_t v) {
  each_pixel(w, [v](std::uint8_t* d, const std::uint8_t* s) {
    const int g = (s[0] + s[1] + s[2]) / 3;
    // Below 128 each channel moves toward the mean g by (128 - v)/128 of the gap, so v = 0 gives
    // grey.
    if (v < 128) {
      for (int c = 0; c < 3; ++c) d[c] = u8(s[c] + (((g - s[c]) * (128 - v)) >> 7));
    } else {
      // Above 128 channels move away from g by (v - 128)/128 of the gap; e.g. (150, 100, 50) with
      // v = 192 becomes (175, 100, 25). A channel that would leave 0-255 lowers the factor to the
      // value that puts it on the edge. diff is never 0 in those branches, since a channel equal
      // to g stays put.
      int factor = v - 128;
      for (int c = 0; c < 3; ++c) {
        const int diff = s[c] - g;
        const int changed = s[c] + ((factor * diff) >> 7);
        if (changed > 255) factor = std::min(factor, ((255 - s[c]) * 128) / diff);
        if (changed < 0) factor = std::min(factor, (-128 * s[c]) / diff);
      }
      for (int c = 0; c < 3; ++c)
        d[c] = u8(std::clamp(s[c] + ((factor * (s[c] - g)) >> 7), 0, 255));
    }
    d[3] = s[3];
  });
}

void threshold(PixelImage& pic, const EffectArea& a, std::int32_t v) {
  // The sum of three colour bytes is compared with 3 x v, so v = 128 turns pixels summing to 384
  // or more white and the rest black; alpha is left alone.
  const std::int64_t limit = 3 * std::int64_t{v};
  each_pixel_in_place(pic, a, [limit](std::uint8_t* d) {
    const std::uint8_t c = d[0] + d[1] + d[2] >= limit ? 255 : 0;
    d[0] = d[1] = d[2] = c;
  });
}

void fill(PixelImage& pic, const EffectArea& a, std::uint32_t v, FillKind kind) {
  switch (kind) {
    // Keeps the low 24 bits of v as colour and forces alpha to 255.
    case FillKind::kOpaqueColour:
      each_pixel_in_place(pic, a, [v](std::uint8_t* d) {
        const std::uint32_t px = (v & 0xFFFFFFu) | 0xFF000000u;
        std::memcpy(d, &px, 4);
      });
      break;
    case FillKind::kAlpha:
      // Only the alpha byte changes, to the low byte of v.
      each_pixel_in_place(pic, a, [v](std::uint8_t* d) { d[3] = static_cast<std::uint8_t>(v); });
      break;
    case FillKind::kColourAlpha:
      // All four bytes of v are written in the machine's byte order.
      each_pixel_in_place(pic, a, [v](std::uint8_t* d) { std::memcpy(d, &v, 4); });
      break;
    case FillKind::kNone:
      break;
  }
}

// The first block boundary at or after `from`: a column (row) of the form
// centre - n * size.
std::int32_t first_grid_line(std::int32_t from, std::int32_t centre, std::int32_t size) {
  // The double modulo keeps the offset non-negative: from 3, centre 50, size 8 gives (47 % 8 + 8)
  // % 8 = 7, so the line is 10, which is 50 - 5 x 8.
  const std::int64_t off = ((std::int64_t{centre} - from) % size + size) % size;
  return static_cast<std::int32_t>(from + off);
}

void mosaic(const Walk& w, std::int32_t v) {
  // Block sizes below 1 act as 1. Block edges line up with a grid through the picture's centre,
  // not the area's corner.
  const std::int32_t s = std::max(v, 1);
  const EffectArea& a = w.a;
  const std::int32_t gx = first_grid_line(a.x0, w.src.width / 2, s);
  const std::int32_t gy = first_grid_line(a.y0, w.src.height / 2, s);
  for (std::int32_t by = a.y0; by <= a.y1;) {
    // A block that starts before the grid line ends just before it; after that, blocks are s rows
    // long and the last one is cut at y1. Example y0 = 3, gy = 10, s = 8: rows 3-9, then 10-17.
    const std::int32_t ey = std::min<std::int64_t>(a.y1, (by < gy ? gy : std::int64_t{by} + s) - 1);
    for (std::int32_t bx = a.x0; bx <= a.x1;) {
      const std::int32_t ex =
          std::min<std::int64_t>(a.x1, (bx < gx ? gx : std::int64_t{bx} + s) - 1);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::int32_t y = by; y <= ey; ++y)
        for (std::int32_t x = bx; x <= ex; ++x)
          for (int c = 0; c < 3; ++c) sum[c] += w.in(x, y)[c];
      // Each block's colour bytes become their truncated mean, while alpha stays per pixel.
      const std::uint64_t count = std::uint64_t(ex - bx + 1) * std::uint64_t(ey - by + 1);
      for (std::int32_t y = by; y <= ey; ++y)
        for (std::int32_t x = bx; x <= ex; ++x) {
          std::uint8_t* d = w.at(x, y);
          for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(sum[c] / count);
          d[3] = w.in(x, y)[3];
        }
      bx = ex + 1;
    }
    by = ey + 1;
  }
}

// trunc(amplitude x f(degrees)), in 64 bits so that no amplitude overflows.
std::int64_t wave_shift(std::int32_t amplitude, std::int64_t degrees, double (*f)(double)) {
  const double shift = std::trunc(amplitude * f(static_cast<double>(degrees) * kRadiansPerDegree));
  return static_cast<std::int64_t>(shift);
}

void waves(const Walk& w, EffectCode code, std::int32_t v, std::int32_t p) {
  const EffectArea& a = w.a;
  // kWaveRows and kWaveBoth shift each row sideways by the sine term of y + p. kWaveColumns and
  // kWaveBoth shift each column vertically by the cosine term of x + p.
  const bool rows = code != EffectCode::kWaveColumns;
  const bool columns = code != EffectCode::kWaveRows;
  // Column shifts are found once per column, and row shifts once per row.
  std::vector<std::int64_t> up(static_cast<std::size_t>(a.width()), 0);
  if (columns)
    for (std::int32_t x = a.x0; x <= a.x1; ++x)
      up[static_cast<std::size_t>(x - a.x0)] = wave_shift(v, std::int64_t{x} + p, std::cos);
  for (std::int32_t y = a.y0; y <= a.y1; ++y) {
    const std::int64_t h = rows ? wave_shift(v, std::int64_t{y} + p, std::sin) : 0;
    for (std::int32_t x = a.x0; x <= a.x1; ++x) {
      std::int64_t sc = std::int64_t{x} - a.x0 + h;
      if (sc < 0) sc = 0;
      // Past the right edge the wave reads the column before it (never left
      // of the picture when the area is one column wide).
      if (sc > a.x1) sc = std::max(a.x1 - 1, 0);
      // The vertical source row is clamped into the area's rows.
      const std::int64_t sr =
          std::clamp<std::int64_t>(y + up[static_cast<std::size_t>(x - a.x0)], a.y0, a.y1);
      std::memcpy(w.at(x, y), w.in(static_cast<std::int32_t>(sc), static_cast<std::int32_t>(sr)),
                  4);
    }
  }
}

// Each area pixel is rotated about the area's centre. The angle falls linearly from v/10 degrees
// at the centre to near 0 at distance n. cos and sin are kept as whole numbers times 256.
void swirl(const Walk& w, std::int32_t v, SwirlTable& table) {
  const std::int32_t aw = w.a.width(), ah = w.a.height();
  const std::int32_t cx = aw / 2, cy = ah / 2;
  const double diagonal = std::sqrt(double(aw) * aw + double(ah) * ah);
  // n is about half the diagonal plus one: a 100 x 100 area gives trunc((141.42 + 1) x 0.5 + 1) =
  // 72.
  const std::int32_t n = static_cast<std::int32_t>(std::trunc((diagonal + 1) * 0.5 + 1));
  std::vector<std::int32_t> cs(static_cast<std::size_t>(n)), sn(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const double angle = v / 10.0 - double(i) * v / (10.0 * n);
    cs[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(std::trunc(std::cos(angle * kRadiansPerDegree) * 256));
    sn[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(std::trunc(std::sin(angle * kRadiansPerDegree) * 256));
  }
  // The distances depend only on the area's size, so they are rebuilt and counted only when width
  // or height differ from the stored ones; each is truncated to whole pixels.
  if (table.width != aw || table.height != ah) {
    table.distance.resize(std::size_t(aw) * std::size_t(ah));
    for (std::int32_t y = 0; y < ah; ++y)
      for (std::int32_t x = 0; x < aw; ++x) {
        const double dx = x - cx, dy = y - cy;
        table.distance[std::size_t(y) * aw + x] =
            static_cast<std::uint16_t>(std::trunc(std::sqrt(dx * dx + dy * dy)));
      }
    table.width = aw;
    table.height = ah;
    ++table.builds;
  }
  for (std::int32_t y = 0; y < ah; ++y)
    for (std::int32_t x = 0; x < aw; ++x) {
      // Distances past n - 1, such as at the corners, use the last angle entry.
      const std::size_t i = std::min<std::size_t>(table.distance[std::size_t(y) * aw + x],
                                                  static_cast<std::size_t>(n - 1));
      const std::int64_t ox =
          cx + ((std::int64_t{cy - y} * sn[i] + std::int64_t{x - cx} * cs[i]) >> 8);
      const std::int64_t oy =
          cy + ((std::int64_t{x - cx} * sn[i] + std::int64_t{y - cy} * cs[i]) >> 8);
      // Rotated source coordinates are clamped into the area, so reads never leave it.
      const auto sx = static_cast<std::int32_t>(std::clamp<std::int64_t>(ox, 0, aw - 1));
      const auto sy = static_cast<std::int32_t>(std::clamp<std::int64_t>(oy, 0, ah - 1));
      std::memcpy(w.out.row(y) + std::size_t{4} * x, w.in(w.a.x0 + sx, w.a.y0 + sy), 4);
    }
}

// Permutes the colour bytes of the 2x2 block at output (x, y) while the alpha bytes stay put. The
// colours are copied out first, so every new pixel takes an original colour.
void scatter_block(PixelImage& out, std::int32_t x, std::int32_t y, std::mt19937& random) {
  const std::array<std::uint8_t, 4> perm = scatter_permutation(random());
  std::uint8_t* px[4] = {out.row(y) + std::size_t{4} * x, out.row(y) + std::size_t{4} * (x + 1),
                         out.row(y + 1) + std::size_t{4} * x,
                         out.row(y + 1) + std::size_t{4} * (x + 1)};
  std::uint8_t colour[4][3];
  for (int j = 0; j < 4; ++j) std::memcpy(colour[j], px[j], 3);
  for (int j = 0; j < 4; ++j) std::memcpy(px[j], colour[perm[static_cast<std::size_t>(j)]], 3);
}

// Starts from a copy of the area and runs v/2 rounds, so v below 2 gives the plain copy. Each
// round passes forward over 2x2 blocks starting at column k, then backward from the far edge
// starting at aw - 2 - k. The block boundaries therefore move by one column per round, and an odd
// last row or column is skipped by a pass.
void scatter(const Walk& w, std::int32_t v, std::mt19937& random) {
  copy_area(w);
  const std::int32_t aw = w.a.width(), ah = w.a.height();
  for (std::int32_t k = 0; k < v / 2; ++k) {
    for (std::int32_t y = 0; y + 1 < ah; y += 2)
      for (std::int32_t x = k; x + 1 < aw; x += 2) scatter_block(w.out, x, y, random);
    for (std::int32_t y = ah - 2; y >= 0; y -= 2)
      for (std::int32_t x = aw - 2 - k; x >= 0; x -= 2) scatter_block(w.out, x, y, random);
  }
}

// One blur pass over lines of `count` values, `step` bytes apart; each line
// is `lines` values, line i starting at in + i * line_step.
struct PassShape {
  std::int32_t radius;
  // Channels first_channel to last_channel (inclusive) are averaged; a pass writes no other byte.
  int first_channel;
  int last_channel;
  bool running_sums;
};

// Averages each run of `n` pixels (4 bytes apart) of one row.
void blur_row(const std::uint8_t* in, std::uint8_t* out, std::int32_t n, const PassShape& p) {
  std::int32_t sum[4] = {0, 0, 0, 0};
  std::int32_t lo = 0, hi = -1;
  // The window is i - radius to i + radius, cut at the row's ends, so edge pixels average fewer
  // values (radius 2 at i = 0 averages 3). With running sums the window only moves forward, adding
  // entering pixels and dropping leaving ones. Otherwise each window is summed afresh. Both give
  // the same truncated means.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t nlo = std::max(i - p.radius, 0);
    const std::int32_t nhi =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{i} + p.radius, n - 1));
    if (p.running_sums) {
      while (hi < nhi) {
        ++hi;
        for (int c = p.first_channel; c <= p.last_channel; ++c) sum[c] += in[4 * hi + c];
      }
      while (lo < nlo) {
        for (int c = p.first_channel; c <= p.last_channel; ++c) sum[c] -= in[4 * lo + c];
        ++lo;
      }
    } else {
      for (int c = p.first_channel; c <= p.last_channel; ++c) {
        sum[c] = 0;
        for (std::int32_t k = nlo; k <= nhi; ++k) sum[c] += in[4 * k + c];
      }
    }
    const std::int32_t count = nhi - nlo + 1;
    for (int c = p.first_channel; c <= p.last_channel; ++c) out[4 * i + c] = u8(sum[c] / count);
  }
}

// Averages each column over the window of rows, working a row at a time.
void blur_columns(const std::uint8_t* in, std::size_t in_stride, PixelImage& out,
                  std::int32_t width, std::int32_t rows, const PassShape& p) {
  // Keeps one running sum per byte of a row and moves the window by whole rows. in_stride lets the
  // input be the source picture or the packed temporary.
  const std::size_t values = std::size_t{4} * static_cast<std::size_t>(width);
  std::vector<std::int32_t> sum(values, 0);
  std::int32_t lo = 0, hi = -1;
  auto add = [&](std::int32_t row, int sign) {
    const std::uint8_t* r = in + in_stride * static_cast<std::size_t>(row);
    for (std::size_t x = 0; x < values; x += 4)
      for (int c = p.first_channel; c <= p.last_channel; ++c) sum[x + c] += sign * r[x + c];
  };
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t nlo = std::max(i - p.radius, 0);
    const std::int32_t nhi =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{i} + p.radius, rows - 1));
    if (p.running_sums) {
      while (hi < nhi) add(++hi, 1);
      while (lo < nlo) add(lo++, -1);
    } else {
      std::fill(sum.begin(), sum.end(), 0);
      for (std::int32_t k = nlo; k <= nhi; ++k) add(k, 1);
    }
    const std::int32_t count = nhi - nlo + 1;
    std::uint8_t* d = out.row(i);
    for (std::size_t x = 0; x < values; x += 4)
      for (int c = p.first_channel; c <= p.last_channel; ++c) d[x + c] = u8(sum[x + c] / count);
  }
}

}  // namespace

// Example n = 25: one step gives (0, 1, 3, 2), reversed to (2, 3, 1, 0); n = 0 gives (3, 2, 1, 0).
std::array<std::uint8_t, 4> scatter_permutation(std::uint32_t n) {
  std::array<std::uint8_t, 4> perm = {0, 1, 2, 3};
  for (std::uint32_t i = 0; i < n % 24; ++i) std::next_permutation(perm.begin(), perm.end());
  std::reverse(perm.begin(), perm.end());
  return perm;
}

void box_blur(const PixelImage& src, const EffectArea& a, PixelImage& out, const BlurShape& shape) {
  const std::int32_t w = a.width(), h = a.height();
  // A radius below 1 acts as 1. Colour bytes 0-2 are averaged by default, all_bytes adds alpha,
  // and shadow averages alpha alone.
  PassShape pass{std::max(shape.radius, 1), 0, 2, shape.running_sums};
  if (shape.all_bytes) pass.last_channel = 3;
  if (shape.shadow) pass.first_channel = pass.last_channel = 3;
  const std::size_t src_stride = std::size_t{4} * static_cast<std::size_t>(src.width);
  const std::uint8_t* first = src.row(a.y0) + std::size_t{4} * static_cast<std::size_t>(a.x0);
  // With both directions, the row pass writes an area-sized temporary and the column pass reads it
  // as a packed picture.
  if (shape.rows && shape.columns) {
    PixelImage temp;
    temp.width = w;
    temp.height = h;
    temp.pixels.resize(pixel_buffer_size(w, h));
    for (std::int32_t y = 0; y < h; ++y) blur_row(first + src_stride * y, temp.row(y), w, pass);
    blur_columns(temp.row(0), std::size_t{4} * w, out, w, h, pass);
  } else if (shape.rows) {
    for (std::int32_t y = 0; y < h; ++y) blur_row(first + src_stride * y, out.row(y), w, pass);
  } else {
    blur_columns(first, src_stride, out, w, h, pass);
  }
  // Bytes that were not averaged: the source's alpha, or black for a shadow.
  if (shape.all_bytes) return;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = first + src_stride * y;
    std::uint8_t* d = out.row(y);
    for (std::int32_t x = 0; x < w; ++x, s += 4, d += 4) {
      if (shape.shadow) {
        d[0] = d[1] = d[2] = 0;
      } else {
        d[3] = s[3];
      }
    }
  }
}

void run_picture_effect(const EffectValues& e, const PixelImage& src, const EffectArea& area,
                        PixelImage& out, const EffectContext& context) {
  const Walk w{src, area, out};
  // Pictures with per-pixel alpha have their alpha averaged by the blurs.
  const bool alpha = src.per_pixel_alpha != 0;
  const std::int32_t radius = std::max(e.v, 1);
  switch (e.code) {
    case EffectCode::kBrightness:
      brightness(w, e.v);
      break;
    case EffectCode::kBoxBlur:
      // The fields are radius, rows, columns, all_bytes, shadow, running_sums; this effect sums
      // each window directly.
      box_blur(src, area, out, {radius, true, true, alpha, false, false});
      break;
    case EffectCode::kBlurRows:
      box_blur(src, area, out, {radius, true, false, alpha, false, true});
      break;
    case EffectCode::kBlurColumns:
      box_blur(src, area, out, {radius, false, true, alpha, false, true});
      break;
    case EffectCode::kBoxBlurSums:
      box_blur(src, area, out, {radius, true, true, alpha, false, true});
      break;
    case EffectCode::kSoftShadow:
      box_blur(src, area, out, {radius, true, true, false, true, false});
      break;
    case EffectCode::kSoftShadowSums:
      // Here shadow is on only for pictures with per-pixel alpha; otherwise this is a running-sum
      // colour blur.
      box_blur(src, area, out, {radius, true, true, false, alpha, true});
      break;
    case EffectCode::kScatter:
      scatter(w, e.v, *context.random);
      break;
    case EffectCode::kMirror:
      mirror(w);
      break;
    case EffectCode::kColourShift:
      colour_shift(w, e.v);
      break;
    case EffectCode::kThreshold:
      // Threshold changes `out` in place and does not read `src`.
      threshold(out, area, e.v);
      break;
    case EffectCode::kMosaic:
      mosaic(w, e.v);
      break;
    case EffectCode::kWaveRows:
    case EffectCode::kWaveColumns:
    case EffectCode::kWaveBoth:
      waves(w, e.code, e.v, e.p);
      break;
    case EffectCode::kFill:
      fill(out, area, static_cast<std::uint32_t>(e.v), e.fill);
      break;
    case EffectCode::kNegative:
      negative(w);
      break;
    case EffectCode::kSaturation:
      saturation(w, e.v);
      break;
    case EffectCode::kFlip:
      flip(w);
      break;
    case EffectCode::kSepia:
      sepia(w);
      break;
    case EffectCode::kSwirl:
      swirl(w, e.v, *context.swirl);
      break;
    case EffectCode::kCopyWithProperties:
    case EffectCode::kCopy:
      copy_area(w);
      break;
  }
}

}  // namespace mireta::image
