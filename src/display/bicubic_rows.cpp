/*
 * Computes one output row of a bicubic resample from a 4-byte-per-pixel source, in a scalar form
 * and an SSE2 form. Both read their weights from a 513-entry table built on the first call to
 * cubic_kernel and indexed by distance in 1/256 pixel. The SSE2 row handles pixels whose 16 taps
 * all lie inside the buffer and sends every other pixel through the scalar pixel routine. Callers
 * get either form as a named function-pointer set.
 */
#include "display/bicubic_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mireta::display {
namespace {

// Distances past two pixels clamp to entry 512, whose value is 0, so far taps weigh nothing.
std::int32_t kernel_at(const CubicKernel& k, std::int64_t distance) {
  return k[static_cast<std::size_t>(std::min<std::int64_t>(512, std::abs(distance)))];
}

// For px = 384, fx is 1 and the tap columns 0..3 sit at distances 384, 128, -128 and -384, giving
// kernel weights -32, 160, 160 and -32, which sum to 256.
void plain_pixel(std::uint8_t* out, const image::PixelImage& src, std::int64_t px, std::int64_t py,
                 const CubicKernel& k) {
  const std::int64_t fx = px >> 8, fy = py >> 8;
  if (fy < 0 || fy >= src.height || fx < 0 || fx >= src.width) {
    std::memset(out, 0, 4);
    return;
  }
  const std::int64_t end = std::int64_t{src.width} * src.height;  // in pixels
  std::int64_t sum[4] = {0, 0, 0, 0};
  std::int64_t total = 0;
  for (std::int64_t ty = fy - 1; ty <= fy + 2; ++ty) {
    const std::int32_t ky = kernel_at(k, py - ty * 256);
    for (std::int64_t tx = fx - 1; tx <= fx + 2; ++tx) {
      // The test is on the place in the whole buffer: a tap left of
      // column 0 reads the end of the row above.
      const std::int64_t at = ty * src.width + tx;
      // A skipped tap adds nothing to total either, so the division below renormalises over the
      // taps that were used.
      if (at < 0 || at >= end) continue;
      // Integer division truncates toward zero; the SSE2 path reproduces this rounding for
      // negative products.
      const std::int64_t w = (std::int64_t{ky} * kernel_at(k, px - tx * 256)) / 256;
      const std::uint8_t* p = src.pixels.data() + std::size_t{4} * static_cast<std::size_t>(at);
      for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
      total += w;
    }
  }
  // Guards the division when the weights cancel out or every tap was skipped.
  if (total == 0) total = 1;
  // Negative lobe weights can push a quotient below 0 or above 255, hence the clamp.
  for (int c = 0; c < 4; ++c)
    out[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum[c] / total, 0, 255));
}

// The xs array holds count positions, and out receives 4 * count bytes.
void plain_row(std::uint8_t* out, const image::PixelImage& src, const std::int64_t* xs,
               std::int32_t count, std::int64_t py) {
  const CubicKernel& k = cubic_kernel();
  for (std::int32_t j = 0; j < count; ++j, out += 4) plain_pixel(out, src, xs[j], py, k);
}

#if defined(__SSE2__)

// Pixels whose 16 taps all lie inside the buffer: each tap row pair's bytes,
// interleaved and widened, meet the pair's weights (all within -37 .. 256,
// so 16 bits hold them) in one multiply-add per pixel; the sums stay far
// inside 32 bits, and the double-precision quotient of two integers below
// 2^31 truncates exactly as the integer division does.
void packed_row(std::uint8_t* out, const image::PixelImage& src, const std::int64_t* xs,
                std::int32_t count, std::int64_t py) {
  const CubicKernel& k = cubic_kernel();
  // Every pixel in the row shares fy, so the four row weights are computed once, before the pixel
  // loop.
  const std::int64_t fy = py >> 8;
  const std::int64_t end = std::int64_t{src.width} * src.height;
  const __m128i z = _mm_setzero_si128();
  // Masking to 16 bits leaves 0 in each lane's high word, so the multiply-add yields kx * ky as
  // one 32-bit product per column, with the sign kept by the signed low word.
  __m128i ky[4];
  for (int r = 0; r < 4; ++r)
    ky[r] = _mm_set1_epi32(kernel_at(k, py - (fy - 1 + r) * 256) & 0xFFFF);
  const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(src.width);
  for (std::int32_t j = 0; j < count; ++j, out += 4) {
    const std::int64_t px = xs[j], fx = px >> 8;
    // If the first tap (fy - 1, fx - 1) and the last (fy + 2, fx + 2) both fall inside the buffer,
    // every tap between them does too, as do the 16-byte row loads.
    const bool inside = fy >= 0 && fy < src.height && fx >= 0 && fx < src.width &&
                        (fy - 1) * src.width + fx - 1 >= 0 && (fy + 2) * src.width + fx + 2 < end;
    // Edge pixels take the scalar path, so they come out byte-identical to the plain set.
    if (!inside) {
      plain_pixel(out, src, px, py, k);
      continue;
    }
    // _mm_set_epi32 lists the highest lane first, so lane 0 holds the weight for column fx - 1.
    const __m128i kx = _mm_set_epi32(
        kernel_at(k, px - (fx + 2) * 256) & 0xFFFF, kernel_at(k, px - (fx + 1) * 256) & 0xFFFF,
        kernel_at(k, px - fx * 256) & 0xFFFF, kernel_at(k, px - (fx - 1) * 256) & 0xFFFF);
    // (ky kx) / 256 truncated toward zero, per tap row.
    __m128i w[4];
    __m128i total = z;
    for (int r = 0; r < 4; ++r) {
      const __m128i p = _mm_madd_epi16(kx, ky[r]);
      // Adding 255 to negative products before the arithmetic shift makes it round toward zero:
      // -300 gives (-300 + 255) >> 8 = -1, matching -300 / 256.
      w[r] = _mm_srai_epi32(_mm_add_epi32(p, _mm_srli_epi32(_mm_srai_epi32(p, 31), 24)), 8);
      total = _mm_add_epi32(total, w[r]);
    }
    const std::uint8_t* top =
        src.pixels.data() +
        std::size_t{4} * static_cast<std::size_t>((fy - 1) * src.width + fx - 1);
    __m128i sum = z;
    // Two tap rows per pass: interleaving their bytes and pairing the row-r weight with the
    // row-r+1 weight lets each madd produce a_c * w_r + b_c * w_(r+1) for every channel of one
    // column.
    for (int r = 0; r < 4; r += 2) {
      // Weight words (row r, row r + 1) of each of the four columns.
      const __m128i pairs =
          _mm_or_si128(_mm_and_si128(w[r], _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(w[r + 1], 16));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + stride * r));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + stride * (r + 1)));
      const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_unpacklo_epi8(low, z), _mm_shuffle_epi32(pairs, 0x00)));
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_unpackhi_epi8(low, z), _mm_shuffle_epi32(pairs, 0x55)));
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_unpacklo_epi8(high, z), _mm_shuffle_epi32(pairs, 0xAA)));
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_unpackhi_epi8(high, z), _mm_shuffle_epi32(pairs, 0xFF)));
    }
    // The two shuffle-adds gather all four lanes' weights, so lane 0 ends up holding the sum of
    // all 16.
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4E));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xB1));
    int t = _mm_cvtsi128_si32(total);
    if (t == 0) t = 1;
    const __m128d divisor = _mm_set1_pd(t);
    const __m128d lowest = _mm_setzero_pd(), highest = _mm_set1_pd(255.0);
    // Only two 32-bit lanes convert to double at a time, so the four channel sums are divided in
    // two halves.
    auto bytes = [&](__m128i v) {
      const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(v), divisor);
      return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(q, lowest), highest));
    };
    const __m128i q = _mm_unpacklo_epi64(bytes(sum), bytes(_mm_shuffle_epi32(sum, 0xEE)));
    // The narrowing packs put the four clamped channels into the low four bytes in channel order.
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), z));
    std::memcpy(out, &packed, 4);
  }
}

#endif

}  // namespace

// The kernel is 1 - 2x^2 + x^3 for x up to 1 and 4 - 8x + 5x^2 - x^3 up to 2. Entries 0, 128, 256,
// 384 and 512 hold 256, 160, 0, -32 and 0.
const CubicKernel& cubic_kernel() {
  static const CubicKernel table = [] {
    CubicKernel t{};
    for (int n = 0; n <= 512; ++n) {
      const double x = n / 256.0;
      const double v = x <= 1 ? 1 - 2 * x * x + x * x * x : 4 - 8 * x + 5 * x * x - x * x * x;
      t[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(std::trunc(v * 256));
    }
    return t;
  }();
  return table;
}

const BicubicRows& plain_bicubic_rows() {
  static constexpr BicubicRows rows{"plain", plain_row};
  return rows;
}

const BicubicRows& packed_bicubic_rows() {
#if defined(__SSE2__)
  static constexpr BicubicRows rows{"sse2", packed_row};
  return rows;
#else
  return plain_bicubic_rows();
#endif
}

}  // namespace mireta::display
