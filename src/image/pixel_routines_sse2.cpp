// The packed variant set: SSE2, four pixels per step; the pixels after the
// last full step use the per-pixel definitions, so every row gives exactly
// the plain set's bytes.
#include "image/pixel_routines.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

#include "image/pixel_formulas.h"
#include "image/row_tables.h"

#define MIRETA_SIMD_FN
#include "image/blend_modes_simd.h"

namespace mireta::image {
namespace {

using namespace formulas;

// 16-bit lane operations of the shared formula-mode code.
struct Sse2 {
  using R = __m128i;
  // Each vector step covers 16 bytes, which is four pixels.
  static constexpr std::size_t kBytes = 16;
  static constexpr bool kGathers = false;
  // With no gathers there is no table lookup: the source lanes come back unchanged.
  static R lookup(const std::uint8_t*, R, R s) { return s; }
  static R load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
  static void store(std::uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
  static R zero() { return _mm_setzero_si128(); }
  static R set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static R add16(R a, R b) { return _mm_add_epi16(a, b); }
  static R sub16(R a, R b) { return _mm_sub_epi16(a, b); }
  static R mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
  static R mulhi_u16(R a, R b) { return _mm_mulhi_epu16(a, b); }
  static R srli7(R a) { return _mm_srli_epi16(a, 7); }
  static R srli8(R a) { return _mm_srli_epi16(a, 8); }
  static R srli15(R a) { return _mm_srli_epi16(a, 15); }
  static R slli8(R a) { return _mm_slli_epi16(a, 8); }
  static R min16(R a, R b) { return _mm_min_epi16(a, b); }
  static R max16(R a, R b) { return _mm_max_epi16(a, b); }
  static R cmpgt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
  static R cmpeq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
  static R band(R a, R b) { return _mm_and_si128(a, b); }
  static R bandnot(R a, R b) { return _mm_andnot_si128(a, b); }
  static R bor(R a, R b) { return _mm_or_si128(a, b); }
  static R unpacklo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
  static R unpackhi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
  static R unpacklo16(R a, R b) { return _mm_unpacklo_epi16(a, b); }
  static R unpackhi16(R a, R b) { return _mm_unpackhi_epi16(a, b); }
  static R packus16(R a, R b) { return _mm_packus_epi16(a, b); }
  static R packs32(R a, R b) { return _mm_packs_epi32(a, b); }
  // Converts to float, divides and truncates toward zero. A zero denominator gives infinity or
  // NaN, which the conversion turns into 0x80000000.
  static R div_trunc32(R num, R den) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), _mm_cvtepi32_ps(den)));
  }
  // Selector 0xFF copies word 3 of each group of four words, the alpha of that pixel once bytes
  // are widened. For example, (b, g, r, a) becomes (a, a, a, a).
  static R spread_alpha(R w) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xFF), 0xFF); }
  // The words of bytes 0-7 and 8-15 from two vectors of words in byte order.
  static R low_order(R first, R) { return first; }
  // Unpacking the low and high bytes of one 128-bit vector already yields bytes 0-7 and 8-15 in
  // order, so neither order function needs a permute.
  static R high_order(R, R second) { return second; }
  // `_mm_set_epi16` lists the highest word first, so words 3 and 7 are set: the alpha word of each
  // of the two pixels in a widened vector.
  static R alpha_words() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
  static bool alphas_zero(R s) {
    const R a = _mm_and_si128(s, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    // Compares each 32-bit pixel's masked alpha with zero; a mask of 0xFFFF means all four pixels
    // have alpha 0.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF;
  }
};

inline __m128i load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline std::size_t vector_end(std::size_t n) {
  // Rounds `n` down to a multiple of 16. For example, n = 70 gives 64, and the remaining 6 bytes
  // go to the scalar tail.
  return n & ~std::size_t{15};
}

// Each pixel's alpha in its four 16-bit lanes.
inline __m128i spread_alpha(__m128i wide) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// (d * (256 - w) + s * (w + 1)) >> 8 = (256 d + s + (s - d) * w) >> 8 on 16-bit
// lanes: the true sum lies in 0-65535, so arithmetic modulo 2^16 is exact.
inline __m128i weighted(__m128i d, __m128i s, __m128i w) {
  // Worked values: w = 255 gives (d + 256 s) >> 8 = s, and w = 0 gives (256 d + s) >> 8 = d. With
  // d = 0, s = 200 and w = 255, (200 + 51000) >> 8 = 200.
  const __m128i base = _mm_add_epi16(_mm_slli_epi16(d, 8), s);
  return _mm_srli_epi16(_mm_add_epi16(base, _mm_mullo_epi16(_mm_sub_epi16(s, d), w)), 8);
}

template <typename Lanes>
inline __m128i per_half(__m128i d, __m128i s, Lanes lanes) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = lanes(_mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(s, z));
  const __m128i hi = lanes(_mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(s, z));
  return _mm_packus_epi16(lo, hi);
}

void fill_zero(std::uint8_t* dst, std::size_t n) {
  std::memset(dst, 0, n);
}
void copy_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::memmove(dst, src, n);
}
void fill_bytes(std::uint8_t* dst, std::size_t n, std::uint32_t v) {
  std::memset(dst, int(v & 0xFF), n);
}
void fill_pixels(std::uint8_t* dst, std::size_t n, std::uint32_t v) {
  const __m128i x = _mm_set1_epi32(static_cast<int>(v));
  std::size_t i = 0;
  // Each store writes four copies of `v`. The pixel loop that follows fills what is left; for
  // example, n = 22 stores 16 bytes, then one pixel, and leaves bytes 20-21 untouched.
  for (; i < vector_end(n); i += 16) store(dst + i, x);
  for (; i + 4 <= n; i += 4) std::memcpy(dst + i, &v, 4);
}

void blend_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::size_t i = 0;
  for (; i < vector_end(n); i += 16) {
    const __m128i s = load(src + i);
    const __m128i a = _mm_and_si128(s, alpha_bytes);
    // `cmpeq_epi32` sets a pixel's four mask bits only when its alpha is 255, so 0xFFFF means all
    // four pixels are opaque.
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes));
    if (opaque == 0xFFFF) {
      store(dst + i, s);  // w = 255 gives the source exactly
      continue;
    }
    // When all four alphas are 0, the block is skipped without loading or storing the destination.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
    // Mixed alphas: each pixel is weighted by its own alpha, spread over its four channels.
    store(dst + i, per_half(load(dst + i), s, [](__m128i d, __m128i sw) {
            return weighted(d, sw, spread_alpha(sw));
          }));
  }
  for (; i < n; i += 4) blend_alpha_px(dst + i, src + i);
}

void blend_alpha_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  std::size_t i = 0;
  for (; i < vector_end(n); i += 16) {
    const __m128i sv = load(src + i);
    // There is no opaque shortcut here, because the weight is (a * alpha) >> 8. For example, a =
    // 128 and alpha = 255 give a weight of 127, not 255.
    if (Sse2::alphas_zero(sv)) continue;  // w = 0 leaves the destination
    store(dst + i, per_half(load(dst + i), sv, [va](__m128i d, __m128i s) {
            const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(va, spread_alpha(s)), 8);
            return weighted(d, s, w);
          }));
  }
  for (; i < n; i += 4) blend_alpha_const_px(dst + i, src + i, a);
}

void blend_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  std::size_t i = 0;
  // Halves each byte and adds. The 16-bit shift moves bit 0 of the upper byte into bit 7 of the
  // lower one, and the 0x7F mask removes it. For example, d = s = 255 gives 127 + 127 = 254, with
  // no carry between bytes.
  if (a == 128) {
    const __m128i low7 = _mm_set1_epi8(0x7F);
    for (; i < vector_end(n); i += 16) {
      const __m128i d = _mm_and_si128(_mm_srli_epi16(load(dst + i), 1), low7);
      const __m128i s = _mm_and_si128(_mm_srli_epi16(load(src + i), 1), low7);
      store(dst + i, _mm_add_epi8(d, s));
    }
  } else {
    // a < 128: d + (((s - d) * a) >> 8); a > 128: s + (((d - s) * (256 - a)) >> 8).
    const bool low = a < 128;
    // For `a` in 0-256, w is at most 127, so |diff * w| ≤ 255 * 127 = 32385 fits a signed 16-bit
    // lane. The arithmetic shift then floors negative products. For example, a = 200 gives w = 56
    // and s + (((d - s) * 56) >> 8).
    const __m128i w = _mm_set1_epi16(static_cast<short>(low ? a : 256 - a));
    for (; i < vector_end(n); i += 16) {
      const __m128i d = load(dst + i), s = load(src + i);
      store(dst + i, per_half(low ? d : s, low ? s : d, [w](__m128i base, __m128i other) {
              const __m128i diff = _mm_sub_epi16(other, base);
              return _mm_add_epi16(base, _mm_srai_epi16(_mm_mullo_epi16(diff, w), 8));
            }));
    }
  }
  // Finishes the pixels past the last 16-byte block, including the a = 128 case.
  for (; i < n; i += 4) blend_const_px(dst + i, src + i, a);
}

template <std::uint8_t (*Byte)(int, int), typename Op>
inline void bytewise(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, Op op) {
  std::size_t i = 0;
  for (; i < vector_end(n); i += 16) store(dst + i, op(load(dst + i), load(src + i)));
  bytes_from<Byte>(dst, src, i, n);
}

void add_sat(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytewise<add_sat_byte>(dst, src, n, [](__m128i d, __m128i s) { return _mm_adds_epu8(d, s); });
}
void sub_sat(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // Note the operand order: this computes source minus destination, clamped at 0. For example, d =
  // 100 and s = 30 give 0.
  bytewise<sub_sat_byte>(dst, src, n, [](__m128i d, __m128i s) { return _mm_subs_epu8(s, d); });
}
void lighten_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytewise<lighten_byte>(dst, src, n, [](__m128i d, __m128i s) { return _mm_max_epu8(d, s); });
}
void darken_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytewise<darken_byte>(dst, src, n, [](__m128i d, __m128i s) { return _mm_min_epu8(d, s); });
}
void linear_burn_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // XOR with all ones turns x into 255 - x.
  const __m128i ones = _mm_set1_epi8(-1);
  // Worked case: d = 200 and s = 100 give 55 + 155 = 210, and 255 - 210 = 45 = 200 + 100 - 255.
  bytewise<linear_burn_byte>(dst, src, n, [ones](__m128i d, __m128i s) {
    // 255 - min(255, (255 - d) + (255 - s)) = max(0, d + s - 255)
    return _mm_xor_si128(_mm_adds_epu8(_mm_xor_si128(d, ones), _mm_xor_si128(s, ones)), ones);
  });
}
void linear_light_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // Computes d + 2s - 256 in 16-bit lanes, and `per_half`'s packing clamps the result. For
  // example, d = s = 10 gives -226, packed to 0; d = s = 200 gives 344, packed to 255.
  const __m128i k256 = _mm_set1_epi16(256);
  bytewise<linear_light_byte>(dst, src, n, [k256](__m128i d, __m128i s) {
    return per_half(d, s, [k256](__m128i dw, __m128i sw) {
      return _mm_sub_epi16(_mm_add_epi16(dw, _mm_add_epi16(sw, sw)), k256);
    });
  });
}
// Computes (d * (s + 1)) >> 8, which is at most 255 * 256 = 65280, so the unsigned 16-bit shift is
// exact. For example, d = s = 128 gives 16512 >> 8 = 64, and d = s = 255 gives 255.
void multiply_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const __m128i k1 = _mm_set1_epi16(1);
  bytewise<multiply_byte>(dst, src, n, [k1](__m128i d, __m128i s) {
    return per_half(d, s, [k1](__m128i dw, __m128i sw) {
      return _mm_srli_epi16(_mm_mullo_epi16(dw, _mm_add_epi16(sw, k1)), 8);
    });
  });
}
// Computes d + s - (d * (s + 1) >> 8). For example, d = s = 255 gives 510 - 255 = 255.
void screen_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const __m128i k1 = _mm_set1_epi16(1);
  bytewise<screen_byte>(dst, src, n, [k1](__m128i d, __m128i s) {
    return per_half(d, s, [k1](__m128i dw, __m128i sw) {
      const __m128i prod = _mm_srli_epi16(_mm_mullo_epi16(dw, _mm_add_epi16(sw, k1)), 8);
      return _mm_sub_epi16(_mm_add_epi16(dw, sw), prod);
    });
  });
}
void add_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  // Adds (a * s) >> 8 to each byte; the packing caps the sum at 255. The bytes after the last
  // block go one at a time through the scalar formula.
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  std::size_t i = 0;
  for (; i < vector_end(n); i += 16) {
    store(dst + i, per_half(load(dst + i), load(src + i), [va](__m128i d, __m128i s) {
            return _mm_add_epi16(d, _mm_srli_epi16(_mm_mullo_epi16(va, s), 8));
          }));
  }
  for (; i < n; ++i) dst[i] = add_const_byte(dst[i], src[i], a);
}

PixelRoutines make_packed() {
  PixelRoutines r{};
  r.name = "sse2";
  r.fill_zero = fill_zero;
  r.copy_bytes = copy_bytes;
  r.fill_bytes = fill_bytes;
  r.fill_pixels = fill_pixels;
  r.blend_const = blend_const;
  r.blend_alpha = blend_alpha;
  r.blend_alpha_const = blend_alpha_const;
  r.crossfade = crossfade_with<blend_const>;
  r.add_sat = add_sat;
  r.add_const = add_const;
  r.sub_sat = sub_sat;
  r.multiply_bytes = multiply_bytes;
  r.screen_bytes = screen_bytes;
  r.lighten_bytes = lighten_bytes;
  r.darken_bytes = darken_bytes;
  r.linear_burn_bytes = linear_burn_bytes;
  r.linear_light_bytes = linear_light_bytes;
  fill_shared_routines(
      r, {as_row<copy_bytes>, as_row<blend_alpha>, as_row<add_sat>, as_row<sub_sat>,
          as_row<multiply_bytes>, as_row<screen_bytes>, as_row<lighten_bytes>, as_row<darken_bytes>,
          as_row<linear_burn_bytes>, as_row<linear_light_bytes>});
  // Runs after `fill_shared_routines`, so for any entry both set, the vector form is the one kept.
  simd_modes::install_vector_modes<Sse2>(r);
  return r;
}

}  // namespace

const PixelRoutines& packed_routines() {
  // Built once, on the first call; `select_pixel_routines` and the AVX2 set both draw on it.
  static const PixelRoutines routines = make_packed();
  return routines;
}

}  // namespace mireta::image

#else

namespace mireta::image {
const PixelRoutines& packed_routines() {
  // Without SSE2 at compile time, the packed set is the plain set itself.
  return plain_routines();
}
}  // namespace mireta::image

#endif

namespace mireta::image {

// `kForcePlain` always gives the plain set. Otherwise the packed choice is the AVX2 set when
// `wide_routines` finds AVX2, else the SSE2 set. `kForcePacked` returns that choice; without a
// forced choice, either setting picks it and neither setting picks the plain set.
const PixelRoutines& select_pixel_routines(bool mmx_setting, bool sse2_setting,
                                           RoutineChoice choice) {
  if (choice == RoutineChoice::kForcePlain) return plain_routines();
  const PixelRoutines* wide = wide_routines();
  const PixelRoutines& packed = wide != nullptr ? *wide : packed_routines();
  if (choice == RoutineChoice::kForcePacked) return packed;
  return (mmx_setting || sse2_setting) ? packed : plain_routines();
}

}  // namespace mireta::image
