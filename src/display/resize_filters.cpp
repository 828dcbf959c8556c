/*
 * Resizes layer pictures. resize_layer clamps the geometry, picks or allocates the output buffer
 * and dispatches by mode: to the nearest and bilinear scalers, or to the bicubic, supersampled and
 * Lanczos filters defined here. It then installs the result in the target layer. Bicubic blends a
 * 4x4 neighbourhood through a fixed-point kernel table. Supersampled takes two bilinear samples
 * per output pixel along each axis and averages them, with rows shared out over the worker pool.
 * Lanczos runs two separable passes through a temporary picture. Rectangles come in hundredths of
 * a pixel, and sample positions are held in 1/256 pixel.
 */
#include "display/resize_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "display/scalers.h"
#include "display/worker_pool.h"
#include "image/layer_operations.h"

namespace mireta::display {
namespace {

constexpr double kPi = 3.1415927410125732;
// Script rectangles beyond this many hundredths are held here, so that the
// position arithmetic stays inside 64 bits; such a rectangle lies far
// outside any picture either way.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 36;

// Saturates to the int32 range, so corners far outside the picture stay far outside instead of
// wrapping.
std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool buffer_ok(const image::PixelImage& p) {
  return p.width > 0 && p.height > 0 &&
         p.pixels.size() >= image::pixel_buffer_size(p.width, p.height);
}

// Without a pool the job runs once on the calling thread as worker 0; an empty range runs nothing.
void run_rows(WorkerPool* pool, std::int32_t begin, std::int32_t end, const RowJob& job) {
  if (pool != nullptr) {
    pool->run_job(begin, end, job);
  } else if (end > begin) {
    job(0, {begin, end});
  }
}

// The bicubic kernel at n / 256 pixels, n = 0 .. 512, in 1/256.
const std::array<std::int32_t, 513>& cubic_kernel() {
  // Built once, on first use; initialising a function-local static is thread-safe.
  static const std::array<std::int32_t, 513> table = [] {
    std::array<std::int32_t, 513> t{};
    for (int n = 0; n <= 512; ++n) {
      const double x = n / 256.0;
      // The cubic with a = -1: 256 at distance 0, 0 at 1 and at 2, and 160 at half a pixel (1 -
      // 0.5 + 0.125 = 0.625).
      const double k = x <= 1 ? 1 - 2 * x * x + x * x * x : 4 - 8 * x + 5 * x * x - x * x * x;
      t[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(std::trunc(k * 256));
    }
    return t;
  }();
  return table;
}

// Source positions in 1/256 pixel of each output index.
std::vector<std::int64_t> cubic_positions(std::int64_t from, std::int64_t to, std::int32_t count) {
  std::vector<std::int64_t> pos(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j)
    pos[static_cast<std::size_t>(j)] =
        from * 256 + ((std::int64_t{j} * 65536 / count * (to - from + 1)) >> 8);
  return pos;
}

constexpr int sharpen(int f) {
  // Pushes a fraction away from the middle by 5/4: 64 becomes 48, and 240 would be 268, so it
  // clamps to 255.
  return std::clamp((f - 128) * 5 / 4 + 128, 0, 255);
}

// The bilinear scaler's positions for `count` samples over from..to (in
// hundredths) with denominator d, optionally through the sharpening table.
std::vector<std::int64_t> sample_positions(std::int64_t from, std::int64_t to, std::int64_t d,
                                           std::int64_t out100, std::int32_t count, bool sharp) {
  // A zero denominator falls back to 100.
  if (d == 0) d = 100;
  // The fractional start in 1/256: from 250 (2.5 pixels) gives 128.
  const std::int64_t f0 = ((from % 100) * 256) / 100;
  const std::int64_t span = to - from;
  std::vector<std::int64_t> pos(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j) {
    // Chooses between two formulas by comparing out100 with the span: the first adds the start
    // fraction after scaling, the second scales it along with the step.
    const std::int64_t p = out100 >= span ? j * 256 * span / d + f0 : (f0 + j * 256) * span / d;
    const int f = static_cast<int>(p & 255);
    // Keeps the whole-pixel part and replaces the low 8 bits with the fraction, sharpened when
    // asked.
    pos[static_cast<std::size_t>(j)] = (p & ~std::int64_t{255}) | (sharp ? sharpen(f) : f);
  }
  return pos;
}

double lanczos(double t) {
  auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); };
  // Lanczos with two lobes: sinc(t) * sinc(t / 2) inside |t| < 2, zero outside.
  return std::fabs(t) < 2 ? sinc(t) * sinc(t / 2) : 0.0;
}

struct Tap {
  std::int32_t index;
  std::int64_t weight;
};

// Taps of each of m outputs over n inputs.
std::vector<std::vector<Tap>> lanczos_taps(std::int32_t n, std::int32_t m) {
  // The scale between end pixels: 5 inputs to 9 outputs gives 2, so the end outputs land on the
  // end inputs; a single input uses m.
  double g = n == 1 ? m : double(m - 1) / double(n - 1);
  if (m == 1 && n > 1) g = 1.0 / n;  // one output: the finite analogue of the n = 1 rule
  // The kernel is widened by the scale when shrinking only: stretched by an
  // enlarging scale it would fall between the taps, and their weights could
  // sum to nothing or below (black pixels in a constant picture).
  const double kernel = std::min(g, 1.0);
  // The tap radius in input pixels: 9 inputs to 5 outputs gives a kernel of 0.5 and a radius of 4.
  const double radius = 2 / kernel;
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(m));
  for (std::int32_t i = 0; i < m; ++i) {
    // The source position of output i; i = m - 1 maps to n - 1 whenever m > 1.
    const double s = i / g;
    const auto first = static_cast<std::int64_t>(std::max(std::floor(s - radius), 0.0));
    const auto last = static_cast<std::int64_t>(std::min(std::ceil(s + radius), double(n - 1)));
    for (std::int64_t k = first; k <= last; ++k) {
      // Weights are in 1/65536 and truncated; multiplying by the kernel keeps their sum near 65536
      // when shrinking.
      const double w = std::trunc(lanczos((s - double(k)) * kernel) * kernel * 65536);
      taps[static_cast<std::size_t>(i)].push_back(
          {static_cast<std::int32_t>(k), static_cast<std::int64_t>(w)});
    }
  }
  return taps;
}

// One separable Lanczos pass: along rows when `across`, else along columns.
void lanczos_pass(const image::PixelImage& in, image::PixelImage& out, bool across) {
  const auto taps =
      across ? lanczos_taps(in.width, out.width) : lanczos_taps(in.height, out.height);
  for (std::int32_t y = 0; y < out.height; ++y)
    for (std::int32_t x = 0; x < out.width; ++x) {
      const auto& list = taps[static_cast<std::size_t>(across ? x : y)];
      std::int64_t sum[4] = {0, 0, 0, 0};
      std::int64_t total = 1;
      for (const Tap& t : list) {
        const std::uint8_t* p =
            across ? in.row(y) + std::size_t{4} * t.index : in.row(t.index) + std::size_t{4} * x;
        for (int c = 0; c < 4; ++c) sum[c] += p[c] * t.weight;
        total += t.weight;
      }
      // A divisor that ended up zero or negative becomes 1.
      if (total <= 0) total = 1;
      std::uint8_t* d = out.row(y) + std::size_t{4} * x;
      for (int c = 0; c < 4; ++c)
        d[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum[c] / total, 0, 255));
    }
}

}  // namespace

void scale_bicubic(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                   std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  // A bad source or destination leaves dst as it is.
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  const auto& k = cubic_kernel();
  const auto xs = cubic_positions(x0, x1, dst.width);
  const auto ys = cubic_positions(y0, y1, dst.height);
  // The buffer length in pixels, for the place test on each tap.
  const std::int64_t end = std::int64_t{src.width} * src.height;  // in pixels
  for (std::int32_t i = 0; i < dst.height; ++i) {
    std::uint8_t* out = dst.row(i);
    const std::int64_t py = ys[static_cast<std::size_t>(i)];
    const std::int64_t fy = py >> 8;
    for (std::int32_t j = 0; j < dst.width; ++j, out += 4) {
      const std::int64_t px = xs[static_cast<std::size_t>(j)];
      const std::int64_t fx = px >> 8;
      // An output whose own source pixel lies outside the source becomes transparent black.
      if (fy < 0 || fy >= src.height || fx < 0 || fx >= src.width) {
        std::memset(out, 0, 4);
        continue;
      }
      std::int64_t sum[4] = {0, 0, 0, 0};
      std::int64_t total = 0;
      for (std::int64_t ty = fy - 1; ty <= fy + 2; ++ty) {
        const std::int32_t ky =
            k[static_cast<std::size_t>(std::min<std::int64_t>(512, std::abs(py - ty * 256)))];
        for (std::int64_t tx = fx - 1; tx <= fx + 2; ++tx) {
          // The test is on the place in the whole buffer: a tap left of
          // column 0 reads the end of the row above.
          const std::int64_t at = ty * src.width + tx;
          if (at < 0 || at >= end) continue;
          const std::int32_t kx =
              k[static_cast<std::size_t>(std::min<std::int64_t>(512, std::abs(px - tx * 256)))];
          // Two weights in 1/256 multiplied and brought back to 1/256.
          const std::int64_t w = (std::int64_t{ky} * kx) / 256;
          const std::uint8_t* p = src.pixels.data() + std::size_t{4} * static_cast<std::size_t>(at);
          for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
          total += w;
        }
      }
      // If no tap fell inside, the sums are 0 and the pixel comes out 0.
      if (total == 0) total = 1;
      for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum[c] / total, 0, 255));
    }
  }
}

void scale_supersampled(image::PixelImage& dst, const image::PixelImage& src,
                        const ResizeGeometry& g, WorkerPool* pool) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  // Two sub-samples per output pixel along each axis.
  const std::int32_t sub_w = dst.width * 2, sub_h = dst.height * 2;
  // Columns use sharpened fractions and rows plain ones; the denominator is twice the output size
  // less one pixel.
  const auto xs = sample_positions(g.x0, g.x1, 2 * g.out_w100 - 100, 2 * g.out_w100, sub_w, true);
  const auto ys = sample_positions(g.y0, g.y1, 2 * g.out_h100 - 100, 2 * g.out_h100, sub_h, false);
  // Whole-pixel origin of the rectangle; sample positions are relative to it.
  const std::int64_t bx = g.x0 / 100, by = g.y0 / 100;
  auto inside = [](std::int64_t v, std::int32_t size) { return v >= 0 && v < size; };
  run_rows(pool, 0, dst.height, [&](unsigned, RowRange rows) {
    // Each worker keeps its own row of 2 x W sub-samples.
    std::vector<std::uint8_t> subs(std::size_t{4} * static_cast<std::size_t>(sub_w));
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      const std::int64_t r[2] = {by + (ys[std::size_t(2 * i)] >> 8),
                                 by + (ys[std::size_t(2 * i + 1)] >> 8)};
      // If either sub-row falls outside the source, the whole output row is black.
      if (!inside(r[0], src.height) || !inside(r[1], src.height)) {
        std::memset(out, 0, std::size_t{4} * dst.width);
        continue;
      }
      for (std::int32_t j = 0; j < sub_w; ++j) {
        const std::int64_t px = xs[static_cast<std::size_t>(j)];
        const std::int64_t col = bx + (px >> 8);
        std::uint8_t* s = subs.data() + std::size_t{4} * j;
        if (!inside(col, src.width)) {
          std::memset(s, 0, 4);
          continue;
        }
        const unsigned fx = static_cast<unsigned>(px & 255);
        std::uint8_t two[2][4];
        for (int k = 0; k < 2; ++k) {
          const std::int64_t py = ys[static_cast<std::size_t>(2 * i + k)];
          const unsigned fy = static_cast<unsigned>(py & 255);
          // top[4 + c] is the next column and bottom is the next source row, both needed for the
          // bilinear blend.
          const std::uint8_t* top = src.row(static_cast<std::int32_t>(r[k])) + 4 * col;
          const std::uint8_t* bottom = top + std::size_t{4} * src.width;
          for (int c = 0; c < 4; ++c) {
            const unsigned t = top[c] * (256 - fx) + top[4 + c] * fx;
            const unsigned b = bottom[c] * (256 - fx) + bottom[4 + c] * fx;
            // t and b carry weights totalling 256, so each product shifted by 16 returns to
            // 0..255. Top bytes 200 and 100 with fx 128 give t = 38400; fy = 0 gives 150.
            two[k][c] = static_cast<std::uint8_t>(((t * (256 - fy)) >> 16) + ((b * fy) >> 16));
          }
        }
        for (int c = 0; c < 4; ++c)
          s[c] = static_cast<std::uint8_t>((two[0][c] + two[1][c] + 1) >> 1);
      }
      for (std::int32_t j = 0; j < dst.width; ++j) {
        // The output pixel is black unless both of its column sub-samples landed inside the
        // source.
        const bool usable = inside(bx + (xs[std::size_t(2 * j)] >> 8), src.width) &&
                            inside(bx + (xs[std::size_t(2 * j + 1)] >> 8), src.width);
        // Output pixel j owns sub-samples 2j and 2j + 1, 8 bytes apart.
        const std::uint8_t* a = subs.data() + std::size_t{8} * j;
        for (int c = 0; c < 4; ++c)
          out[4 * j + c] = usable ? static_cast<std::uint8_t>((a[c] + a[4 + c] + 1) >> 1) : 0;
      }
    }
  });
}

void scale_lanczos(image::PixelImage& dst, const image::PixelImage& src) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  image::PixelImage across;
  across.width = dst.width;
  across.height = src.height;
  // The first pass changes only the width, so the temporary picture is dst.width wide and
  // src.height high; the second pass changes the height.
  across.pixels.assign(image::pixel_buffer_size(dst.width, src.height), 0);
  lanczos_pass(src, across, true);
  lanczos_pass(across, dst, false);
}

int resize_layer(image::ObjectNode& src_node, image::ObjectNode* dst_node,
                 const ResizeGeometry& g_in, int mode, WorkerPool* pool, Messages& messages) {
  // A copy, so clamping leaves the caller's geometry as it was.
  ResizeGeometry g = g_in;
  for (std::int64_t* v : {&g.x0, &g.y0, &g.x1, &g.y1})
    *v = std::clamp(*v, -kPositionLimit, kPositionLimit);
  // Hundredths are truncated: 12345 gives 123 pixels.
  const std::int32_t w = static_cast<std::int32_t>(g.out_w100 / 100);
  const std::int32_t h = static_cast<std::int32_t>(g.out_h100 / 100);
  image::Layer& s = *src_node.layer;
  image::ObjectNode& target_node = dst_node != nullptr ? *dst_node : src_node;
  image::Layer& t = *target_node.layer;
  // Marked before the write and again after the result is installed.
  image::mark_dirty(target_node);
  // The source's own record is read while the result is written, so it
  // always gets a fresh buffer.
  const bool other = dst_node != nullptr && &t != &s && buffer_ok(t.image);
  // Same size: the result is written straight into the target's buffer and nothing needs
  // installing.
  const bool same_size = other && t.width() == w && t.height() == h;
  // With reuse_buffer set to 1 and a result smaller on both sides, the target keeps its buffer;
  // only its recorded width and height shrink before the result is written into it.
  const bool reuse = other && t.reuse_buffer == 1 && w < t.width() && h < t.height();
  image::PixelImage fresh;
  image::PixelImage* out = &fresh;
  if (same_size) {
    out = &t.image;
  } else if (reuse) {
    t.image.width = w;
    t.image.height = h;
    out = &t.image;
  } else if (!image::allocate_result(fresh, w, h, messages)) {
    // allocate_result has already reported the failure; no picture is changed.
    return -1;
  }
  switch (mode) {
    case static_cast<int>(ResizeMode::kNearest):
      // Nearest takes whole-pixel corners, saturated to int32.
      scale_nearest(*out, s.image, clamp32(g.x0 / 100), clamp32(g.y0 / 100), clamp32(g.x1 / 100),
                    clamp32(g.y1 / 100), pool);
      break;
    case static_cast<int>(ResizeMode::kBilinear):
      scale_bilinear(*out, s.image, g.x0, g.y0, g.x1, g.y1, g.out_w100, g.out_h100,
                     BilinearVariant::kParallel, pool);
      break;
    case static_cast<int>(ResizeMode::kBicubic):
      // Bicubic takes whole pixels; bilinear and supersampled keep hundredths.
      scale_bicubic(*out, s.image, g.x0 / 100, g.y0 / 100, g.x1 / 100, g.y1 / 100);
      break;
    case static_cast<int>(ResizeMode::kSupersampled):
      scale_supersampled(*out, s.image, g, pool);
      break;
    case static_cast<int>(ResizeMode::kLanczos):
      scale_lanczos(*out, s.image);
      break;
    default:
      // Any other mode clears w x h pixels of the chosen output, including a reused or same-size
      // target.
      std::memset(out->pixels.data(), 0, std::size_t{4} * w * h);
  }
  // The same-size result is already in place, so the second mark_dirty is skipped.
  if (same_size) return 0;
  if (!reuse) {
    image::take_picture(t, std::move(fresh));
    // The new picture takes the source's per_pixel_alpha; a reused buffer keeps the target's own.
    t.image.per_pixel_alpha = s.image.per_pixel_alpha;
  }
  image::mark_dirty(target_node);
  return 0;
}

}  // namespace mireta::display
