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

// Script rectangles beyond this many hundredths are held here, so that the
// position arithmetic stays inside 64 bits; such a rectangle lies far
// outside any picture either way.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 36;

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool buffer_ok(const image::PixelImage& p) {
  return p.width > 0 && p.height > 0 &&
         p.pixels.size() >= image::pixel_buffer_size(p.width, p.height);
}

void run_rows(WorkerPool* pool, std::int32_t begin, std::int32_t end, const RowJob& job) {
  if (pool != nullptr) {
    pool->run_job(begin, end, job);
  } else if (end > begin) {
    job(0, {begin, end});
  }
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
  return std::clamp((f - 128) * 5 / 4 + 128, 0, 255);
}

// The bilinear scaler's positions for `count` samples over from..to (in
// hundredths) with denominator d, optionally through the sharpening table.
std::vector<std::int64_t> sample_positions(std::int64_t from, std::int64_t to, std::int64_t d,
                                           std::int64_t out100, std::int32_t count, bool sharp) {
  if (d == 0) d = 100;
  const std::int64_t f0 = ((from % 100) * 256) / 100;
  const std::int64_t span = to - from;
  std::vector<std::int64_t> pos(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int64_t p = out100 >= span ? j * 256 * span / d + f0 : (f0 + j * 256) * span / d;
    const int f = static_cast<int>(p & 255);
    pos[static_cast<std::size_t>(j)] = (p & ~std::int64_t{255}) | (sharp ? sharpen(f) : f);
  }
  return pos;
}

}  // namespace

void scale_bicubic(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                   std::int64_t y0, std::int64_t x1, std::int64_t y1, WorkerPool* pool,
                   const BicubicRows& rows) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  const auto xs = cubic_positions(x0, x1, dst.width);
  const auto ys = cubic_positions(y0, y1, dst.height);
  run_rows(pool, 0, dst.height, [&](unsigned, RowRange r) {
    for (std::int32_t i = r.begin; i < r.end; ++i)
      rows.row(dst.row(i), src, xs.data(), dst.width, ys[static_cast<std::size_t>(i)]);
  });
}

void scale_supersampled(image::PixelImage& dst, const image::PixelImage& src,
                        const ResizeGeometry& g, WorkerPool* pool) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  const std::int32_t sub_w = dst.width * 2, sub_h = dst.height * 2;
  const auto xs = sample_positions(g.x0, g.x1, 2 * g.out_w100 - 100, 2 * g.out_w100, sub_w, true);
  const auto ys = sample_positions(g.y0, g.y1, 2 * g.out_h100 - 100, 2 * g.out_h100, sub_h, false);
  const std::int64_t bx = g.x0 / 100, by = g.y0 / 100;
  auto inside = [](std::int64_t v, std::int32_t size) { return v >= 0 && v < size; };
  run_rows(pool, 0, dst.height, [&](unsigned, RowRange rows) {
    // Each worker keeps its own row of 2 x W sub-samples.
    std::vector<std::uint8_t> subs(std::size_t{4} * static_cast<std::size_t>(sub_w));
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      const std::int64_t r[2] = {by + (ys[std::size_t(2 * i)] >> 8),
                                 by + (ys[std::size_t(2 * i + 1)] >> 8)};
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
          const std::uint8_t* top = src.row(static_cast<std::int32_t>(r[k])) + 4 * col;
          const std::uint8_t* bottom = top + std::size_t{4} * src.width;
          for (int c = 0; c < 4; ++c) {
            const unsigned t = top[c] * (256 - fx) + top[4 + c] * fx;
            const unsigned b = bottom[c] * (256 - fx) + bottom[4 + c] * fx;
            two[k][c] = static_cast<std::uint8_t>(((t * (256 - fy)) >> 16) + ((b * fy) >> 16));
          }
        }
        for (int c = 0; c < 4; ++c)
          s[c] = static_cast<std::uint8_t>((two[0][c] + two[1][c] + 1) >> 1);
      }
      for (std::int32_t j = 0; j < dst.width; ++j) {
        const bool usable = inside(bx + (xs[std::size_t(2 * j)] >> 8), src.width) &&
                            inside(bx + (xs[std::size_t(2 * j + 1)] >> 8), src.width);
        const std::uint8_t* a = subs.data() + std::size_t{8} * j;
        for (int c = 0; c < 4; ++c)
          out[4 * j + c] = usable ? static_cast<std::uint8_t>((a[c] + a[4 + c] + 1) >> 1) : 0;
      }
    }
  });
}

void scale_lanczos(image::PixelImage& dst, const image::PixelImage& src, WorkerPool* pool,
                   const LanczosRows& rows) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return;
  image::PixelImage across;
  across.width = dst.width;
  across.height = src.height;
  across.pixels.assign(image::pixel_buffer_size(dst.width, src.height), 0);
  const LanczosTable columns = lanczos_table(src.width, dst.width);
  run_rows(pool, 0, src.height, [&](unsigned, RowRange r) {
    for (std::int32_t y = r.begin; y < r.end; ++y) rows.across(across.row(y), src.row(y), columns);
  });
  const LanczosTable lines = lanczos_table(src.height, dst.height);
  const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(across.width);
  run_rows(pool, 0, dst.height, [&](unsigned, RowRange r) {
    for (std::int32_t y = r.begin; y < r.end; ++y)
      rows.down(dst.row(y), across.row(0), stride, stride, lines, y);
  });
}

int resize_layer(image::ObjectNode& src_node, image::ObjectNode* dst_node,
                 const ResizeGeometry& g_in, int mode, WorkerPool* pool, Messages& messages) {
  ResizeGeometry g = g_in;
  for (std::int64_t* v : {&g.x0, &g.y0, &g.x1, &g.y1})
    *v = std::clamp(*v, -kPositionLimit, kPositionLimit);
  const std::int32_t w = static_cast<std::int32_t>(g.out_w100 / 100);
  const std::int32_t h = static_cast<std::int32_t>(g.out_h100 / 100);
  image::Layer& s = *src_node.layer;
  image::ObjectNode& target_node = dst_node != nullptr ? *dst_node : src_node;
  image::Layer& t = *target_node.layer;
  image::mark_dirty(target_node);
  // The source's own record is read while the result is written, so it
  // always gets a fresh buffer.
  const bool other = dst_node != nullptr && &t != &s && buffer_ok(t.image);
  const bool same_size = other && t.width() == w && t.height() == h;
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
    return -1;
  }
  switch (mode) {
    case static_cast<int>(ResizeMode::kNearest):
      scale_nearest(*out, s.image, clamp32(g.x0 / 100), clamp32(g.y0 / 100), clamp32(g.x1 / 100),
                    clamp32(g.y1 / 100), pool);
      break;
    case static_cast<int>(ResizeMode::kBilinear):
      scale_bilinear(*out, s.image, g.x0, g.y0, g.x1, g.y1, g.out_w100, g.out_h100,
                     BilinearVariant::kParallel, pool);
      break;
    case static_cast<int>(ResizeMode::kBicubic):
      scale_bicubic(*out, s.image, g.x0 / 100, g.y0 / 100, g.x1 / 100, g.y1 / 100, pool);
      break;
    case static_cast<int>(ResizeMode::kSupersampled):
      scale_supersampled(*out, s.image, g, pool);
      break;
    case static_cast<int>(ResizeMode::kLanczos):
      scale_lanczos(*out, s.image, pool);
      break;
    default:
      std::memset(out->pixels.data(), 0, std::size_t{4} * w * h);
  }
  if (same_size) return 0;
  if (!reuse) {
    image::take_picture(t, std::move(fresh));
    t.image.per_pixel_alpha = s.image.per_pixel_alpha;
  }
  image::mark_dirty(target_node);
  return 0;
}

}  // namespace mireta::display
