// The per-frame rows of the layer operations in vector lanes, shared by the
// SSE2 and AVX2 sets: the cross-fade done in one pass, the mask transition
// and the alpha-keeping "over" with a faded destination. Each gives the
// plain routines' bytes; rows whose buffers overlap at an offset (which the
// plain forms read back after writing), and values outside the ranges the
// lane arithmetic covers, go to the plain routines.
//
// The including file defines MIRETA_SIMD_FN and includes blend_modes_simd.h
// first, in an unnamed namespace of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/pixel_formulas.h"
#include "image/pixel_routines.h"
#include "image/row_tables.h"

#ifndef MIRETA_SIMD_FN
#error "define MIRETA_SIMD_FN before including layer_rows_simd.h"
#endif

namespace mireta::image::layer_rows {

// Whether two rows of n bytes share bytes without starting at the same one.
inline bool offset_overlap(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return a != b && a < b + n && b < a + n;
}
inline bool any_overlap(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return n != 0 && a < b + n && b < a + n;
}

template <class V>
struct LayerRows {
  using R = typename V::R;
  using L = simd_modes::Lanes<V>;

  // The blend_const formula of src1 toward src2, from both rows at once.
  // a < 128: d + (((s - d) a) >> 8); a > 128: s + (((d - s) (256 - a)) >> 8);
  // both are ((256 - w) base + w other) >> 8, which stays below 2^16.
  template <RowFn BlendConst>
  MIRETA_SIMD_FN static void crossfade(std::uint8_t* dst, const std::uint8_t* src1,
                                       const std::uint8_t* src2, int a, std::size_t n) {
    // The plain form copies src1 first and then blends src2 in, so a
    // destination sharing bytes with src2 sees its own copy.
    if (a < 0 || a > 256 || a == 128 || offset_overlap(dst, src1, n) || any_overlap(dst, src2, n)) {
      crossfade_with<BlendConst>(dst, src1, src2, a, n);
      return;
    }
    const bool low = a < 128;
    const R w = V::set16(low ? a : 256 - a);
    const R z = V::zero();
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const R x = V::load(src1 + i), y = V::load(src2 + i);
      const R base = low ? x : y, other = low ? y : x;
      const R lo = L::towards(V::unpacklo8(base, z), V::unpacklo8(other, z), w);
      const R hi = L::towards(V::unpackhi8(base, z), V::unpackhi8(other, z), w);
      V::store(dst + i, V::packus16(lo, hi));
    }
    for (; i < n; i += 4) {
      std::memmove(dst + i, src1 + i, 4);
      formulas::blend_const_px(dst + i, src2 + i, a);
    }
  }

  // t - ((w (t - s)) >> 8) = ((256 - w) t + w s + 255) >> 8 on all four bytes,
  // at most 65535.
  MIRETA_SIMD_FN static R toward_from(R t, R s, R w) {
    const R tw = V::mullo16(V::sub16(V::set16(256), w), t);
    return V::srli8(V::add16(V::add16(tw, V::mullo16(w, s)), V::set16(255)));
  }

  MIRETA_SIMD_FN static void transition(std::uint8_t* dst, const std::uint8_t* from,
                                        const std::uint8_t* to, const std::uint8_t* mask,
                                        const std::int32_t* table, std::size_t n) {
    const auto plain = plain_routines().transition;
    if (offset_overlap(dst, from, n) || offset_overlap(dst, to, n) ||
        offset_overlap(dst, mask, n)) {
      plain(dst, from, to, mask, table, n);
      return;
    }
    const R z = V::zero(), one = V::set32(1), top = V::set32(256);
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      // Each pixel's weight e = table[mask blue], 0 where e <= 1; entries
      // above 256 leave the block to the plain routine.
      R e = V::lookup_blue(table, mask + i);
      if (!V::none(V::cmpgt32(e, top))) {
        plain(dst + i, from + i, to + i, mask + i, table, V::kBytes);
        continue;
      }
      e = V::band(e, V::cmpgt32(e, one));
      const R t = V::load(to + i);
      if (V::none(e)) {
        V::store(dst + i, t);
        continue;
      }
      // The weight in all four 16-bit lanes of its pixel, in the order the
      // byte unpacking gives.
      const R twice = V::bor(e, V::slli32_16(e));
      const R s = V::load(from + i);
      const R lo = toward_from(V::unpacklo8(t, z), V::unpacklo8(s, z), V::unpacklo32(twice, twice));
      const R hi = toward_from(V::unpackhi8(t, z), V::unpackhi8(s, z), V::unpackhi32(twice, twice));
      V::store(dst + i, V::packus16(lo, hi));
    }
    plain(dst + i, from + i, to + i, mask + i, table, n - i);
  }

  // One half of over_alpha_faded: da = (a dA) >> 8, A = da + sA - da sA / 255,
  // colour moved toward the source by (256 sA) / A (0 where A is 0, as then
  // sA is 0 too), alpha A.
  MIRETA_SIMD_FN static R over_half(R d, R s, R va) {
    const R sa = V::spread_alpha(s);
    const R da = V::srli8(V::mullo16(V::spread_alpha(d), va));
    const R na = V::sub16(V::add16(da, sa), L::div255(V::mullo16(da, sa)));
    const R w = L::div_floor(V::slli8(sa), V::max16(na, V::set16(1)));
    return L::select(V::alpha_words(), na, L::towards(d, s, w));
  }

  MIRETA_SIMD_FN static void over_alpha_faded(std::uint8_t* dst, const std::uint8_t* src, int a,
                                              std::size_t n) {
    const auto plain = plain_routines().over_alpha_faded;
    if (a < 0 || a > 256 || offset_overlap(dst, src, n)) {
      plain(dst, src, a, n);
      return;
    }
    const R z = V::zero();
    const R va = V::set16(a);
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const R d = V::load(dst + i), s = V::load(src + i);
      const R lo = over_half(V::unpacklo8(d, z), V::unpacklo8(s, z), va);
      const R hi = over_half(V::unpackhi8(d, z), V::unpackhi8(s, z), va);
      V::store(dst + i, V::packus16(lo, hi));
    }
    plain(dst + i, src + i, a, n - i);
  }

  // The plain "over" is the faded one at full destination opacity.
  MIRETA_SIMD_FN static void over_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    over_alpha_faded(dst, src, 256, n);
  }
};

template <class V, RowFn BlendConst>
void install_layer_rows(PixelRoutines& r) {
  r.crossfade = LayerRows<V>::template crossfade<BlendConst>;
  r.transition = LayerRows<V>::transition;
  r.over_alpha_faded = LayerRows<V>::over_alpha_faded;
  r.over_alpha = LayerRows<V>::over_alpha;
}

}  // namespace mireta::image::layer_rows
