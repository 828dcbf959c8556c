// The Lanczos tap table and the plain passes, one byte at a time in 64 bits.
#include "display/lanczos_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mireta::display {
namespace {

constexpr double kPi = 3.1415927410125732;

double lanczos(double t) {
  auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); };
  return std::fabs(t) < 2 ? sinc(t) * sinc(t / 2) : 0.0;
}

std::uint8_t divided(std::int64_t sum, std::int64_t total) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum / total, 0, 255));
}

void across(std::uint8_t* out, const std::uint8_t* in, const LanczosTable& t) {
  for (std::int32_t i = 0; i < t.outputs; ++i, out += 4) {
    const std::int64_t* w = t.weight.data() + t.offset[static_cast<std::size_t>(i)];
    const std::uint8_t* p = in + std::size_t{4} * static_cast<std::size_t>(t.first[std::size_t(i)]);
    std::int64_t sum[4] = {0, 0, 0, 0};
    for (std::int32_t k = 0; k < t.count[static_cast<std::size_t>(i)]; ++k, p += 4)
      for (int c = 0; c < 4; ++c) sum[c] += p[c] * w[k];
    for (int c = 0; c < 4; ++c) out[c] = divided(sum[c], t.total[static_cast<std::size_t>(i)]);
  }
}

void down(std::uint8_t* out, const std::uint8_t* in, std::size_t stride, std::size_t bytes,
          const LanczosTable& t, std::int32_t i) {
  const std::size_t n = static_cast<std::size_t>(i);
  const std::int64_t* w = t.weight.data() + t.offset[n];
  const std::uint8_t* rows = in + stride * static_cast<std::size_t>(t.first[n]);
  for (std::size_t x = 0; x < bytes; ++x) {
    std::int64_t sum = 0;
    for (std::int32_t k = 0; k < t.count[n]; ++k)
      sum += rows[stride * static_cast<std::size_t>(k) + x] * w[k];
    out[x] = divided(sum, t.total[n]);
  }
}

std::uint32_t pair(std::int64_t a, std::int64_t b) {
  return static_cast<std::uint16_t>(a) | std::uint32_t{static_cast<std::uint16_t>(b)} << 16;
}

// The split weights the packed passes take, when every sum fits their lanes.
void pack(LanczosTable& t) {
  constexpr std::int64_t kWeightLimit = std::int64_t{1} << 17;  // hi within 16 bits
  constexpr std::int64_t kSumLimit = std::int64_t{1} << 23;     // 255 x it within 31 bits
  t.packed = false;
  t.pair_offset.assign(static_cast<std::size_t>(t.outputs), 0);
  t.inverse.assign(static_cast<std::size_t>(t.outputs), 1.0);
  t.hi.clear();
  t.lo.clear();
  for (std::size_t i = 0; i < static_cast<std::size_t>(t.outputs); ++i) {
    const std::int64_t* w = t.weight.data() + t.offset[i];
    std::int64_t magnitude = 0;
    for (std::int32_t k = 0; k < t.count[i]; ++k) {
      if (std::llabs(w[k]) >= kWeightLimit) return;
      magnitude += std::llabs(w[k]);
    }
    if (magnitude >= kSumLimit || t.total[i] >= kSumLimit) return;
    t.pair_offset[i] = t.hi.size();
    for (std::int32_t k = 0; k < t.count[i]; k += 2) {
      const std::int64_t a = w[k], b = k + 1 < t.count[i] ? w[k + 1] : 0;
      t.hi.push_back(pair(a >> 8, b >> 8));
      t.lo.push_back(pair(a & 255, b & 255));
    }
    t.inverse[i] = 1.0 / static_cast<double>(t.total[i]);
  }
  t.packed = true;
}

}  // namespace

LanczosTable lanczos_table(std::int32_t n, std::int32_t m) {
  double g = n == 1 ? m : double(m - 1) / double(n - 1);
  if (m == 1 && n > 1) g = 1.0 / n;  // one output: the finite analogue of the n = 1 rule
  // The kernel is widened by the scale when shrinking only: stretched by an
  // enlarging scale it would fall between the taps, and their weights could
  // sum to nothing or below (black pixels in a constant picture).
  const double kernel = std::min(g, 1.0);
  const double radius = 2 / kernel;
  LanczosTable t;
  t.outputs = m;
  for (std::int32_t i = 0; i < m; ++i) {
    const double s = i / g;
    const auto first = static_cast<std::int64_t>(std::max(std::floor(s - radius), 0.0));
    const auto last = static_cast<std::int64_t>(std::min(std::ceil(s + radius), double(n - 1)));
    t.first.push_back(static_cast<std::int32_t>(first));
    t.count.push_back(static_cast<std::int32_t>(std::max<std::int64_t>(last - first + 1, 0)));
    t.offset.push_back(t.weight.size());
    std::int64_t total = 1;
    for (std::int64_t k = first; k <= last; ++k) {
      const double w = std::trunc(lanczos((s - double(k)) * kernel) * kernel * 65536);
      t.weight.push_back(static_cast<std::int64_t>(w));
      total += static_cast<std::int64_t>(w);
    }
    t.total.push_back(total <= 0 ? 1 : total);
  }
  pack(t);
  return t;
}

const LanczosRows& plain_lanczos_rows() {
  static constexpr LanczosRows rows{"plain", across, down};
  return rows;
}

}  // namespace mireta::display

namespace mireta::display {

const LanczosRows& fastest_lanczos_rows() {
  const LanczosRows* wide = wide_lanczos_rows();
  return wide != nullptr ? *wide : packed_lanczos_rows();
}

}  // namespace mireta::display
