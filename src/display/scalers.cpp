/*
 * Nearest and bilinear resampling of a source rectangle into a destination picture, with rows
 * shared out over a WorkerPool when one is given. Each scaler maps output columns and rows to
 * source indices and finds, through usable(), the band that lands inside the source. It zeroes
 * everything outside that band and fills the rest. Bilinear prepares a ColumnPlan of byte offsets
 * and weights once; then each job's HorizontalRows scales source rows across through BilinearRows,
 * and the chosen vertical routine blends each pair into an output row. scale_whole_bilinear maps
 * the whole source onto the whole destination.
 */
#include "display/scalers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/bilinear_rows.h"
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
  // Sources -2, -1, 0, 1 give first = 2; if every source is negative, first = count and the band
  // is empty.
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
  // Clears pixels [0, first) and [last, width) of the row.
  std::memset(row, 0, std::size_t{4} * first);
  std::memset(row + std::size_t{4} * last, 0, std::size_t{4} * (width - last));
}

constexpr int sharpen(int f) {
  return std::clamp((f - 128) * 5 / 4 + 128, 0, 255);
}

std::vector<std::int64_t> bilinear_positions(std::int64_t from, std::int64_t to,
                                             std::int64_t out100, std::int32_t count) {
  // The denominator is out100 - 100, or 100 when out100 is exactly 100.
  const std::int64_t d = out100 - 100 != 0 ? out100 - 100 : 100;
  const std::int64_t f0 = ((from % 100) * 256) / 100;
  const std::int64_t span = to - from;
  std::vector<std::int64_t> pos(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j) {
    // Chooses between two formulas by comparing out100 with the span: the first adds the start
    // fraction after scaling, the second scales it with the step; the fraction is then sharpened.
    const std::int64_t p = out100 >= span ? j * 256 * span / d + f0 : (f0 + j * 256) * span / d;
    pos[static_cast<std::size_t>(j)] =
        (p & ~std::int64_t{255}) | sharpen(static_cast<int>(p & 255));
  }
  return pos;
}

// Where each usable output column reads the source, and with what weights.
struct ColumnPlan {
  std::vector<std::size_t> offsets;
  std::vector<ColumnWeights> weights;
};

ColumnPlan plan_columns(const std::vector<std::int64_t>& xs, std::int64_t x_base, std::int32_t c0,
                        std::int32_t c1) {
  ColumnPlan plan;
  for (std::int32_t j = c0; j < c1; ++j) {
    const std::int64_t p = xs[static_cast<std::size_t>(j)];
    // The byte offset of the left source pixel within its row; the right pixel is 4 bytes on.
    plan.offsets.push_back(static_cast<std::size_t>(x_base + (p >> 8)) * 4);
    const auto fx = static_cast<std::uint16_t>(p & 255);
    const auto left = static_cast<std::uint16_t>(256 - fx);
    // Eight weights: the left pixel's four channels take 256 - fx and the right's take fx, so fx =
    // 64 gives 192 and 64.
    plan.weights.push_back({{left, left, left, left, fx, fx, fx, fx}});
  }
  return plan;
}

// The horizontally scaled source rows one worker needs, two at a time:
// output rows that read the same source rows reuse them, so each source
// row is scaled once per worker.
class HorizontalRows {
 public:
  HorizontalRows(const BilinearRows& set, const image::PixelImage& src, const ColumnPlan& plan)
      : set_(set), src_(src), plan_(plan) {
    for (auto& b : buf_) b.resize(plan.offsets.size() * 4);
  }
  // Rows sy and sy + 1 (the spare row below the last source row reads as zero).
  std::pair<const std::uint16_t*, const std::uint16_t*> pair(std::int64_t sy) {
    // A held sy becomes the top slot; otherwise, if slot 0 already holds sy + 1, the top goes to
    // slot 1 so that row stays as the bottom.
    int top = held_[0] == sy ? 0 : held_[1] == sy ? 1 : -1;
    if (top < 0) {
      top = held_[0] == sy + 1 ? 1 : 0;
      fill(top, sy);
    }
    const int bottom = 1 - top;
    // Moving down one source row refills one slot: holding 4 and 5, a request for 5 keeps 5 as top
    // and refills the other slot with 6.
    if (held_[bottom] != sy + 1) fill(bottom, sy + 1);
    return {buf_[top].data(), buf_[bottom].data()};
  }

 private:
  void fill(int slot, std::int64_t sy) {
    const std::uint8_t* row = src_.pixels.data() + std::size_t{4} *
                                                       static_cast<std::size_t>(src_.width) *
                                                       static_cast<std::size_t>(sy);
    set_.horizontal(buf_[slot].data(), row, plan_.offsets.data(), plan_.weights.data(),
                    static_cast<std::int32_t>(plan_.offsets.size()));
    held_[slot] = sy;
  }

  const BilinearRows& set_;
  const image::PixelImage& src_;
  const ColumnPlan& plan_;
  std::vector<std::uint16_t> buf_[2];
  // -1 marks an empty slot.
  std::int64_t held_[2] = {-1, -1};
};

}  // namespace

bool scale_nearest(image::PixelImage& dst, const image::PixelImage& src, std::int32_t x0,
                   std::int32_t y0, std::int32_t x1, std::int32_t y1, WorkerPool* pool) {
  if (!buffer_ok(dst) || !buffer_ok(src)) return false;
  // Source step in 16.16 fixed point: 10 source columns over 4 outputs give 2.5, so columns x0 +
  // 0, 2, 5 and 7.
  const std::int64_t sx = ((std::int64_t{x1} - x0 + 1) << 16) / dst.width;
  const std::int64_t sy = ((std::int64_t{y1} - y0 + 1) << 16) / dst.height;
  auto col = [&](std::int32_t j) { return x0 + ((j * sx) >> 16); };
  auto row = [&](std::int32_t i) { return y0 + ((i * sy) >> 16); };
  // Named variables rather than a structured binding: the row jobs capture
  // them, which Clang 14 does not allow for bindings.
  const auto columns = usable(dst.width, src.width, col);
  const std::int32_t c0 = columns.first, c1 = columns.second;
  const auto [r0, r1] = usable(dst.height, src.height, row);
  // Rows outside the band are zeroed once, before the jobs start.
  zero_rows(dst, 0, r0);
  zero_rows(dst, r1, dst.height);
  // Source byte offsets of the usable columns, worked out once.
  std::vector<std::size_t> offsets;
  offsets.reserve(static_cast<std::size_t>(std::max(0, c1 - c0)));
  for (std::int32_t j = c0; j < c1; ++j) offsets.push_back(std::size_t{4} * col(j));
  // The byte in each output row where the first usable column starts.
  const std::size_t first = std::size_t{4} * static_cast<std::size_t>(std::max(0, c0));
  run_rows(pool, r0, r1, [&](unsigned, RowRange rows) {
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      zero_outside(out, dst.width, c0, c1);
      const std::int64_t source_row = row(i);
      // Compared only within the job's own range, because row i - 1 of another range may not be
      // written yet.
      if (i > rows.begin && source_row == row(i - 1)) {
        // An enlarged row repeats the one above: copy it whole.
        std::memcpy(out + first, dst.row(i - 1) + first, 4 * offsets.size());
        continue;
      }
      const std::uint8_t* in = src.row(static_cast<std::int32_t>(source_row));
      std::uint8_t* o = out + first;
      for (const std::size_t offset : offsets) {
        std::memcpy(o, in + offset, 4);
        o += 4;
      }
    }
  });
  return true;
}

bool scale_bilinear(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                    std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t out_w100,
                    std::int64_t out_h100, BilinearVariant variant, WorkerPool* pool) {
  return scale_bilinear_with(packed_bilinear_rows(), dst, src, x0, y0, x1, y1, out_w100, out_h100,
                             variant, pool);
}

bool scale_bilinear_with(const BilinearRows& rows_set, image::PixelImage& dst,
                         const image::PixelImage& src, std::int64_t x0, std::int64_t y0,
                         std::int64_t x1, std::int64_t y1, std::int64_t out_w100,
                         std::int64_t out_h100, BilinearVariant variant, WorkerPool* pool) {
  // The destination must already be out_w100 / 100 x out_h100 / 100, or nothing is done.
  if (!buffer_ok(dst) || !buffer_ok(src) || out_w100 / 100 != dst.width ||
      out_h100 / 100 != dst.height)
    return false;
  const auto xs = bilinear_positions(x0, x1, out_w100, dst.width);
  const auto ys = bilinear_positions(y0, y1, out_h100, dst.height);
  auto col = [&](std::int32_t j) { return x0 / 100 + (xs[static_cast<std::size_t>(j)] >> 8); };
  auto row = [&](std::int32_t i) { return y0 / 100 + (ys[static_cast<std::size_t>(i)] >> 8); };
  // Named variables rather than a structured binding: the row jobs capture
  // them, which Clang 14 does not allow for bindings.
  const auto columns = usable(dst.width, src.width, col);
  const std::int32_t c0 = columns.first, c1 = columns.second;
  const auto [r0, r1] = usable(dst.height, src.height, row);
  zero_rows(dst, 0, r0);
  zero_rows(dst, r1, dst.height);
  // With no usable column the whole band is zeroed and nothing is sampled.
  if (c1 <= c0) zero_rows(dst, r0, r1);
  if (c1 <= c0) return true;
  const ColumnPlan plan = plan_columns(xs, x0 / 100, c0, c1);
  const auto vertical =
      variant == BilinearVariant::kSerial ? rows_set.vertical_serial : rows_set.vertical_parallel;
  // The number of 16-bit values in one horizontally scaled row: 4 per usable column.
  const std::size_t values = plan.offsets.size() * 4;
  auto job = [&](unsigned, RowRange rows) {
    // One cache per job call, so workers never share held rows.
    HorizontalRows cache(rows_set, src, plan);
    for (std::int32_t i = rows.begin; i < rows.end; ++i) {
      std::uint8_t* out = dst.row(i);
      zero_outside(out, dst.width, c0, c1);
      const std::int64_t p = ys[static_cast<std::size_t>(i)];
      const auto [top, bottom] = cache.pair(y0 / 100 + (p >> 8));
      vertical(out + std::size_t{4} * static_cast<std::size_t>(c0), top, bottom,
               static_cast<int>(p & 255), values);
    }
  };
  // The serial variant ignores the pool and runs every row on the calling thread.
  run_rows(variant == BilinearVariant::kParallel ? pool : nullptr, r0, r1, job);
  return true;
}

bool scale_whole_bilinear(image::PixelImage& dst, const image::PixelImage& src,
                          BilinearVariant variant, WorkerPool* pool) {
  // Corners 0 and (size - 1) x 100 span the whole source; the output size is the destination's, in
  // hundredths.
  return scale_bilinear(dst, src, 0, 0, (std::int64_t{src.width} - 1) * 100,
                        (std::int64_t{src.height} - 1) * 100, std::int64_t{dst.width} * 100,
                        std::int64_t{dst.height} * 100, variant, pool);
}

}  // namespace mireta::display
