// The wide packed set: the SSE2 set with its normal-mode blends and its
// formula and masked modes done eight pixels at a time with AVX2; chosen at
// run time where the processor has it (the build itself targets SSE2 only).
#include "image/pixel_routines.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "image/blend_tables.h"
#include "image/pixel_formulas.h"
#include "image/row_tables.h"

#define MIRETA_AVX2 __attribute__((target("avx2")))
#define MIRETA_SIMD_FN MIRETA_AVX2
#include "image/blend_modes_simd.h"

namespace mireta::image {
namespace {

using namespace formulas;

// 16-bit lane operations of the shared formula-mode code; unpacking and
// packing work within 128-bit halves, so pixels keep their places.
struct Avx2 {
  using R = __m256i;
  static constexpr std::size_t kBytes = 32;
  static constexpr bool kGathers = true;
  // table[s * 256 + d] for 16-bit lanes d and s: each 32-bit gather reads
  // the entry and the three after it (the tables lie one after another, the
  // last followed by the product table), of which the low byte is kept.
  MIRETA_AVX2 static R lookup(const std::uint8_t* table, R d, R s) {
    const R index = _mm256_or_si256(_mm256_slli_epi16(s, 8), d);
    const R z = _mm256_setzero_si256(), low = _mm256_set1_epi32(0xFF);
    const auto* base = reinterpret_cast<const int*>(table);
    const R lo =
        _mm256_and_si256(_mm256_i32gather_epi32(base, _mm256_unpacklo_epi16(index, z), 1), low);
    const R hi =
        _mm256_and_si256(_mm256_i32gather_epi32(base, _mm256_unpackhi_epi16(index, z), 1), low);
    return _mm256_packs_epi32(lo, hi);
  }
  MIRETA_AVX2 static R load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const R*>(p));
  }
  MIRETA_AVX2 static void store(std::uint8_t* p, R v) {
    _mm256_storeu_si256(reinterpret_cast<R*>(p), v);
  }
  MIRETA_AVX2 static R zero() { return _mm256_setzero_si256(); }
  MIRETA_AVX2 static R set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  MIRETA_AVX2 static R add16(R a, R b) { return _mm256_add_epi16(a, b); }
  MIRETA_AVX2 static R sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
  MIRETA_AVX2 static R mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
  MIRETA_AVX2 static R mulhi_u16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  MIRETA_AVX2 static R srli7(R a) { return _mm256_srli_epi16(a, 7); }
  MIRETA_AVX2 static R srli8(R a) { return _mm256_srli_epi16(a, 8); }
  MIRETA_AVX2 static R srli15(R a) { return _mm256_srli_epi16(a, 15); }
  MIRETA_AVX2 static R slli8(R a) { return _mm256_slli_epi16(a, 8); }
  MIRETA_AVX2 static R min16(R a, R b) { return _mm256_min_epi16(a, b); }
  MIRETA_AVX2 static R max16(R a, R b) { return _mm256_max_epi16(a, b); }
  MIRETA_AVX2 static R cmpgt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
  MIRETA_AVX2 static R cmpeq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
  MIRETA_AVX2 static R band(R a, R b) { return _mm256_and_si256(a, b); }
  MIRETA_AVX2 static R bandnot(R a, R b) { return _mm256_andnot_si256(a, b); }
  MIRETA_AVX2 static R bor(R a, R b) { return _mm256_or_si256(a, b); }
  MIRETA_AVX2 static R unpacklo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
  MIRETA_AVX2 static R unpackhi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
  MIRETA_AVX2 static R unpacklo16(R a, R b) { return _mm256_unpacklo_epi16(a, b); }
  MIRETA_AVX2 static R unpackhi16(R a, R b) { return _mm256_unpackhi_epi16(a, b); }
  MIRETA_AVX2 static R packus16(R a, R b) { return _mm256_packus_epi16(a, b); }
  MIRETA_AVX2 static R packs32(R a, R b) { return _mm256_packs_epi32(a, b); }
  MIRETA_AVX2 static R div_trunc32(R num, R den) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(den)));
  }
  MIRETA_AVX2 static R spread_alpha(R w) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0xFF), 0xFF);
  }
  // The words that unpacking the low and the high bytes of each half
  // gives (bytes 0-7 and 16-23, and 8-15 and 24-31) from two vectors of
  // words in byte order.
  MIRETA_AVX2 static R low_order(R first, R second) {
    return _mm256_permute2x128_si256(first, second, 0x20);
  }
  MIRETA_AVX2 static R high_order(R first, R second) {
    return _mm256_permute2x128_si256(first, second, 0x31);
  }
  MIRETA_AVX2 static R alpha_words() {
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  }
  MIRETA_AVX2 static bool alphas_zero(R s) {
    return _mm256_testz_si256(s, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
  }
};

MIRETA_AVX2 inline __m256i load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
MIRETA_AVX2 inline void store(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline std::size_t vector_end(std::size_t n) {
  return n & ~std::size_t{31};
}

MIRETA_AVX2 inline __m256i spread_alpha(__m256i wide) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// (d * (256 - w) + s * (w + 1)) >> 8 = (256 d + s + (s - d) * w) >> 8 on 16-bit
// lanes: the true sum lies in 0-65535, so arithmetic modulo 2^16 is exact.
MIRETA_AVX2 inline __m256i weighted(__m256i d, __m256i s, __m256i w) {
  const __m256i base = _mm256_add_epi16(_mm256_slli_epi16(d, 8), s);
  return _mm256_srli_epi16(_mm256_add_epi16(base, _mm256_mullo_epi16(_mm256_sub_epi16(s, d), w)),
                           8);
}

// Unpacking and packing both work within 128-bit lanes, so pixels keep their places.
MIRETA_AVX2 inline __m256i low_words(__m256i v) {
  return _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}
MIRETA_AVX2 inline __m256i high_words(__m256i v) {
  return _mm256_unpackhi_epi8(v, _mm256_setzero_si256());
}

MIRETA_AVX2 inline __m256i alpha_words(__m256i d, __m256i s) {
  return weighted(d, s, spread_alpha(s));
}
MIRETA_AVX2 inline __m256i alpha_const_words(__m256i d, __m256i s, __m256i va) {
  return weighted(d, s, _mm256_srli_epi16(_mm256_mullo_epi16(va, spread_alpha(s)), 8));
}
// base + (((other - base) * w) >> 8)
MIRETA_AVX2 inline __m256i toward_words(__m256i base, __m256i other, __m256i w) {
  const __m256i diff = _mm256_sub_epi16(other, base);
  return _mm256_add_epi16(base, _mm256_srai_epi16(_mm256_mullo_epi16(diff, w), 8));
}

MIRETA_AVX2 void blend_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const __m256i alpha_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  std::size_t i = 0;
  for (; i < vector_end(n); i += 32) {
    const __m256i s = load(src + i);
    if (_mm256_testc_si256(s, alpha_bytes)) {
      store(dst + i, s);  // w = 255 gives the source exactly
      continue;
    }
    if (_mm256_testz_si256(s, alpha_bytes)) continue;  // w = 0 leaves the destination
    const __m256i d = load(dst + i);
    store(dst + i, _mm256_packus_epi16(alpha_words(low_words(d), low_words(s)),
                                       alpha_words(high_words(d), high_words(s))));
  }
  for (; i < n; i += 4) blend_alpha_px(dst + i, src + i);
}

MIRETA_AVX2 void blend_alpha_const(std::uint8_t* dst, const std::uint8_t* src, int a,
                                   std::size_t n) {
  const __m256i va = _mm256_set1_epi16(static_cast<short>(a));
  std::size_t i = 0;
  const __m256i alpha_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i < vector_end(n); i += 32) {
    const __m256i s = load(src + i);
    if (_mm256_testz_si256(s, alpha_bytes)) continue;  // w = 0 leaves the destination
    const __m256i d = load(dst + i);
    store(dst + i, _mm256_packus_epi16(alpha_const_words(low_words(d), low_words(s), va),
                                       alpha_const_words(high_words(d), high_words(s), va)));
  }
  for (; i < n; i += 4) blend_alpha_const_px(dst + i, src + i, a);
}

MIRETA_AVX2 void blend_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  std::size_t i = 0;
  if (a != 128) {
    const bool low = a < 128;
    const __m256i w = _mm256_set1_epi16(static_cast<short>(low ? a : 256 - a));
    for (; i < vector_end(n); i += 32) {
      const __m256i d = load(dst + i), s = load(src + i);
      const __m256i base = low ? d : s, other = low ? s : d;
      store(dst + i, _mm256_packus_epi16(toward_words(low_words(base), low_words(other), w),
                                         toward_words(high_words(base), high_words(other), w)));
    }
  }
  // a = 128 and the remainder: the SSE2 routine finishes the row.
  packed_routines().blend_const(dst + i, src + i, a, n - i);
}

PixelRoutines make_wide() {
  PixelRoutines r = packed_routines();
  r.name = "avx2";
  r.blend_const = blend_const;
  r.blend_alpha = blend_alpha;
  r.blend_alpha_const = blend_alpha_const;
  r.crossfade = crossfade_with<blend_const>;
  r.plain[2 * kNormal] = blend_const;
  r.alpha[2 * kNormal] = blend_alpha_const;
  r.alpha[2 * kNormal + 1] = as_row<blend_alpha>;
  simd_modes::install_vector_modes<Avx2>(r);  // in place of the SSE2 forms
  return r;
}

}  // namespace

const PixelRoutines* wide_routines() {
  if (!__builtin_cpu_supports("avx2")) return nullptr;
  static const PixelRoutines routines = make_wide();
  return &routines;
}

}  // namespace mireta::image

#else

namespace mireta::image {
const PixelRoutines* wide_routines() {
  return nullptr;
}
}  // namespace mireta::image

#endif
