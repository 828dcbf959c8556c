// The packed Lanczos passes. The weighted sums are exact in 32-bit lanes
// (the table is packed only when every sum fits): each tap pair's bytes,
// interleaved with 16-bit zero extension, meet the pair's high and low
// weight halves in one multiply-add each. The division is done in double
// precision: with q = max(sum, 0) x (1 / total) + 2^-24, below 256 the
// computed value lies within 2^-43 of sum / total + 2^-24, so it truncates
// to the true quotient for every total below 2^23 (an exact quotient gains
// 2^-24, a fractional one stays at least 1 / total below the next integer).
// A negative sum truncates to 0 or below either way, and quotients above
// 255 clamp.
#include "display/lanczos_rows.h"

#if defined(__SSE2__)

#include <immintrin.h>

namespace mireta::display {
namespace {

constexpr double kNudge = 1.0 / (1 << 24);

inline __m128i load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Four sums to their bytes (in the low 32 bits).
inline __m128i divide4(__m128i sum, __m128d inverse) {
  const __m128i z = _mm_setzero_si128();
  const __m128i s = _mm_and_si128(sum, _mm_cmpgt_epi32(sum, z));
  const __m128d nudge = _mm_set1_pd(kNudge), top = _mm_set1_pd(255.0);
  const __m128d lo = _mm_min_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(s), inverse), nudge), top);
  const __m128d hi = _mm_min_pd(
      _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(s, 0xEE)), inverse), nudge), top);
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

void across(std::uint8_t* out, const std::uint8_t* in, const LanczosTable& t) {
  if (!t.packed) {
    plain_lanczos_rows().across(out, in, t);
    return;
  }
  const __m128i z = _mm_setzero_si128();
  for (std::int32_t i = 0; i < t.outputs; ++i, out += 4) {
    const std::size_t n = static_cast<std::size_t>(i);
    const std::uint32_t* hi = t.hi.data() + t.pair_offset[n];
    const std::uint32_t* lo = t.lo.data() + t.pair_offset[n];
    const std::uint8_t* p = in + std::size_t{4} * static_cast<std::size_t>(t.first[n]);
    __m128i acc_hi = z, acc_lo = z;
    for (std::int32_t k = 0; k < t.count[n]; k += 2, p += 8, ++hi, ++lo) {
      // Pixels k and k + 1 (the next input after an odd last tap, weight 0).
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i words = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), z);
      acc_hi = _mm_add_epi32(acc_hi, _mm_madd_epi16(words, _mm_set1_epi32(static_cast<int>(*hi))));
      acc_lo = _mm_add_epi32(acc_lo, _mm_madd_epi16(words, _mm_set1_epi32(static_cast<int>(*lo))));
    }
    const __m128i sum = _mm_add_epi32(_mm_slli_epi32(acc_hi, 8), acc_lo);
    const __m128i q = divide4(sum, _mm_set1_pd(t.inverse[n]));
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), z));
    __builtin_memcpy(out, &bytes, 4);
  }
}

void down(std::uint8_t* out, const std::uint8_t* in, std::size_t stride, std::size_t bytes,
          const LanczosTable& t, std::int32_t i) {
  const std::size_t n = static_cast<std::size_t>(i);
  if (!t.packed) {
    plain_lanczos_rows().down(out, in, stride, bytes, t, i);
    return;
  }
  const __m128i z = _mm_setzero_si128();
  const std::uint8_t* rows = in + stride * static_cast<std::size_t>(t.first[n]);
  const std::uint32_t* hi = t.hi.data() + t.pair_offset[n];
  const std::uint32_t* lo = t.lo.data() + t.pair_offset[n];
  const __m128d inverse = _mm_set1_pd(t.inverse[n]);
  std::size_t x = 0;
  for (; x + 16 <= bytes; x += 16) {
    __m128i acc_hi[4] = {z, z, z, z}, acc_lo[4] = {z, z, z, z};
    for (std::int32_t k = 0; k < t.count[n]; k += 2) {
      const std::uint8_t* r = rows + stride * static_cast<std::size_t>(k) + x;
      const __m128i a = load(r), b = load(r + stride);
      const __m128i wh = _mm_set1_epi32(static_cast<int>(hi[k / 2]));
      const __m128i wl = _mm_set1_epi32(static_cast<int>(lo[k / 2]));
      const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
      const __m128i words[4] = {_mm_unpacklo_epi8(low, z), _mm_unpackhi_epi8(low, z),
                                _mm_unpacklo_epi8(high, z), _mm_unpackhi_epi8(high, z)};
      for (int j = 0; j < 4; ++j) {
        acc_hi[j] = _mm_add_epi32(acc_hi[j], _mm_madd_epi16(words[j], wh));
        acc_lo[j] = _mm_add_epi32(acc_lo[j], _mm_madd_epi16(words[j], wl));
      }
    }
    __m128i q[4];
    for (int j = 0; j < 4; ++j)
      q[j] = divide4(_mm_add_epi32(_mm_slli_epi32(acc_hi[j], 8), acc_lo[j]), inverse);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
  }
  plain_lanczos_rows().down(out + x, in + x, stride, bytes - x, t, i);
}

#define MIRETA_AVX2 __attribute__((target("avx2")))

MIRETA_AVX2 inline __m128i divide_half(__m128i v, __m256d inverse) {
  const __m256d d =
      _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(v), inverse), _mm256_set1_pd(kNudge));
  return _mm256_cvttpd_epi32(_mm256_min_pd(d, _mm256_set1_pd(255.0)));
}

// Eight non-negative sums to 32-bit quotients, lane order kept.
MIRETA_AVX2 inline __m256i divide8(__m256i sum, __m256d inverse) {
  const __m256i s = _mm256_max_epi32(sum, _mm256_setzero_si256());
  return _mm256_set_m128i(divide_half(_mm256_extracti128_si256(s, 1), inverse),
                          divide_half(_mm256_castsi256_si128(s), inverse));
}

// Unpacking and packing work within 128-bit halves, so bytes come back in
// their places.
MIRETA_AVX2 void down_wide(std::uint8_t* out, const std::uint8_t* in, std::size_t stride,
                           std::size_t bytes, const LanczosTable& t, std::int32_t i) {
  const std::size_t n = static_cast<std::size_t>(i);
  if (!t.packed) {
    plain_lanczos_rows().down(out, in, stride, bytes, t, i);
    return;
  }
  const __m256i z = _mm256_setzero_si256();
  const std::uint8_t* rows = in + stride * static_cast<std::size_t>(t.first[n]);
  const std::uint32_t* hi = t.hi.data() + t.pair_offset[n];
  const std::uint32_t* lo = t.lo.data() + t.pair_offset[n];
  const __m256d inverse = _mm256_set1_pd(t.inverse[n]);
  std::size_t x = 0;
  for (; x + 32 <= bytes; x += 32) {
    __m256i acc_hi[4] = {z, z, z, z}, acc_lo[4] = {z, z, z, z};
    for (std::int32_t k = 0; k < t.count[n]; k += 2) {
      const std::uint8_t* r = rows + stride * static_cast<std::size_t>(k) + x;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + stride));
      const __m256i wh = _mm256_set1_epi32(static_cast<int>(hi[k / 2]));
      const __m256i wl = _mm256_set1_epi32(static_cast<int>(lo[k / 2]));
      const __m256i low = _mm256_unpacklo_epi8(a, b), high = _mm256_unpackhi_epi8(a, b);
      const __m256i words[4] = {_mm256_unpacklo_epi8(low, z), _mm256_unpackhi_epi8(low, z),
                                _mm256_unpacklo_epi8(high, z), _mm256_unpackhi_epi8(high, z)};
      for (int j = 0; j < 4; ++j) {
        acc_hi[j] = _mm256_add_epi32(acc_hi[j], _mm256_madd_epi16(words[j], wh));
        acc_lo[j] = _mm256_add_epi32(acc_lo[j], _mm256_madd_epi16(words[j], wl));
      }
    }
    __m256i q[4];
    for (int j = 0; j < 4; ++j)
      q[j] = divide8(_mm256_add_epi32(_mm256_slli_epi32(acc_hi[j], 8), acc_lo[j]), inverse);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + x),
        _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3])));
  }
  down(out + x, in + x, stride, bytes - x, t, i);
}

}  // namespace

const LanczosRows& packed_lanczos_rows() {
  static constexpr LanczosRows rows{"sse2", across, down};
  return rows;
}

const LanczosRows* wide_lanczos_rows() {
  static constexpr LanczosRows rows{"avx2", across, down_wide};
  return __builtin_cpu_supports("avx2") ? &rows : nullptr;
}

}  // namespace mireta::display

#else

namespace mireta::display {
const LanczosRows& packed_lanczos_rows() {
  return plain_lanczos_rows();
}
const LanczosRows* wide_lanczos_rows() {
  return nullptr;
}
}  // namespace mireta::display

#endif
