#include "display/scalers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/worker_pool.h"

namespace mireta::display {
namespace {

bool buffer_ok(const image::PixelImage& p) {
  return p.width > 0 && p.height > 0 &&
         p.pixels.size() >= image::pixel_buffer_size(p.width, p.height);
}

// Output indices [first, last) whose source index lies inside 0..size-1:
// it begins after the last negative source and ends at the first one
// at or beyond the size.
template <typename Source>
std::pair<std::int32_t, std::int32_t> usable(std::int32_t count, std::int64_t size, Source src) {
  std::int32_t first = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (src(i) < 0) first = i + 1;
  }
  std::int32_t last = first;
  while (last < count && src(last) < size) ++last;
  return {first, last};
}

void run_rows(WorkerPool* pool, std::int32_t begin, std::int32_t end, const RowJob& job) {
  if (pool != nullptr) {
    pool->run_job(begin, end, job);
  } else if (end > begin) {
    job(0, {begin, end});
  }
}

void zero_rows(image::PixelImage& dst, std::int32_t from, std::int32_t to) {
  for (std::int32_t i = from; i < to; ++i) std::memset(dst.row(i), 0, std::size_t{4} * dst.width);
}

void zero_outside(std::uint8_t* row, std::int32_t width, std::int32_t first, std::int32_t last) {
  std::memset(row, 0, std::size_t{4} * first);
  std::memset(row + std::size_t{4} * last, 0, std::size_t{4} * (width - last));
}

constexpr int sharpen(int f) {
  return std::clamp((f - 128) * 5 / 4 + 128, 0, 255);
}

std::vector<std::int64_t> bilinear_positions(std::int64_t from, std::int64_t to,
                                             std::int64_t out100, std::int32_t count) {
  const std::int64_t d = out100 - 100 != 0 ? out100 - 100 : 100;
  const std::int64_t f0 = ((from % 100) * 256) / 100;
  const std::int64_t span = to - from;
  std::vector<std::int64_t> pos(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int64_t p = out100 >= span ? j * 256 * span / d + f0 : (f0 + j * 256) * span / d;
    pos[static_cast<std::size_t>(j)] =
        (p & ~std::int64_t{255}) | sharpen(static_cast<int>(p & 255));
  }
  return pos;
}

std::uint8_t lerp_serial(int p00, int p01, int p10, int p11, int fx, int fy) {
  const int top = (p00 * (256 - fx) + p01 * fx) >> 8;
  const int bottom = (p10 * (256 - fx) + p11 * fx) >> 8;
  return static_cast<std::uint8_t>(std::clamp((top * (256 - fy) + bottom * fy) >> 8, 0, 255));
}

std::uint8_t lerp_parallel(int p00, int p01, int p10, int p11, int fx, int fy) {
  const int v = (((p00 * (256 - fx) + p01 * fx) * (256 - fy)) >> 16) +
                (((p10 * (256 - fx) + p11 * fx) * fy) >> 16);
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

bool scale_nearest(image::PixelImage& dst, const image::PixelImage& src, std::int32_t x0,
                   std::int32_t y0, std::int32_t x1, std::int32_t y1, WorkerPool* pool) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return false;
  const std::int64_t sx = ((std::int64_t{x1} - x0 + 1) << 16) / dst.width;
  const std::int64_t sy = ((std::int64_t{y1} - y0 + 1) << 16) / dst.height;
  auto col = [&](std::int32_t j) { return x0 + ((j * sx) >> 16); };
  auto row = [&](std::int32_t i) { return y0 + ((i * sy) >> 16); };
  const auto [c0, c1] = usable(dst.width, src.width, col);
  const auto [r0, r1] = usable(dst.height, src.height, row);
  zero_rows(dst, 0, r0);
  zero_rows(dst, r1, dst.height);
  run_rows(pool, r0, r1, [&](unsigned, RowRange rows) {
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      zero_outside(out, dst.width, c0, c1);
      const std::uint8_t* in = src.row(static_cast<std::int32_t>(row(i)));
      for (std::int32_t j = c0; j < c1; ++j)
        std::memcpy(out + std::size_t{4} * j, in + 4 * col(j), 4);
    }
  });
  return true;
}

bool scale_bilinear(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                    std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t out_w100,
                    std::int64_t out_h100, BilinearVariant variant, WorkerPool* pool) {
  if (!buffer_ok(dst) || !buffer_ok(src) || out_w100 / 100 != dst.width ||
      out_h100 / 100 != dst.height)
    return false;
  const auto xs = bilinear_positions(x0, x1, out_w100, dst.width);
  const auto ys = bilinear_positions(y0, y1, out_h100, dst.height);
  auto col = [&](std::int32_t j) { return x0 / 100 + (xs[static_cast<std::size_t>(j)] >> 8); };
  auto row = [&](std::int32_t i) { return y0 / 100 + (ys[static_cast<std::size_t>(i)] >> 8); };
  const auto [c0, c1] = usable(dst.width, src.width, col);
  const auto [r0, r1] = usable(dst.height, src.height, row);
  zero_rows(dst, 0, r0);
  zero_rows(dst, r1, dst.height);
  if (c1 <= c0) zero_rows(dst, r0, r1);
  if (c1 <= c0) return true;
  const auto lerp = variant == BilinearVariant::kSerial ? lerp_serial : lerp_parallel;
  auto job = [&](unsigned, RowRange rows) {
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      zero_outside(out, dst.width, c0, c1);
      const std::uint8_t* top = src.row(static_cast<std::int32_t>(row(i)));
      const std::uint8_t* bottom = top + std::size_t{4} * src.width;
      const int fy = static_cast<int>(ys[static_cast<std::size_t>(i)] & 255);
      for (std::int32_t j = c0; j < c1; ++j) {
        const std::size_t s = std::size_t{4} * static_cast<std::size_t>(col(j));
        const int fx = static_cast<int>(xs[static_cast<std::size_t>(j)] & 255);
        for (std::size_t c = 0; c < 4; ++c)
          out[4 * static_cast<std::size_t>(j) + c] =
              lerp(top[s + c], top[s + 4 + c], bottom[s + c], bottom[s + 4 + c], fx, fy);
      }
    }
  };
  run_rows(variant == BilinearVariant::kParallel ? pool : nullptr, r0, r1, job);
  return true;
}

bool scale_whole_bilinear(image::PixelImage& dst, const image::PixelImage& src,
                          BilinearVariant variant, WorkerPool* pool) {
  return scale_bilinear(dst, src, 0, 0, (std::int64_t{src.width} - 1) * 100,
                        (std::int64_t{src.height} - 1) * 100, std::int64_t{dst.width} * 100,
                        std::int64_t{dst.height} * 100, variant, pool);
}

}  // namespace mireta::display
