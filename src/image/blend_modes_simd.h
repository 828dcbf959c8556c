// The formula modes in vector lanes, shared by the SSE2 and AVX2 sets. Each
// mode's F(d, s) is computed on 16-bit lanes holding 0-255 with results that
// equal the lookup tables for every pair (divisions by 255 as an exact
// multiply-high, the other divisions as single-precision quotients, whose
// error stays below the distance of any non-integer quotient from the next
// integer for dividends below 2^16 and divisors up to 510). Soft light, whose
// definition rounds a double-precision square root, has no such form: it
// stays table-driven, looked up eight entries at a time where the lanes can
// gather (AVX2), a byte at a time otherwise.
//
// The including file defines MIRETA_SIMD_FN (its target attribute, or
// nothing) and a lane-operations struct V for one vector width (see the
// two sets), all in an unnamed namespace so that nothing here is shared
// between the sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "image/blend_tables.h"
#include "image/row_tables.h"

#ifndef MIRETA_SIMD_FN
#error "define MIRETA_SIMD_FN before including blend_modes_simd.h"
#endif

namespace mireta::image::simd_modes {

// Whether mode M has a vector form with lane operations V: soft light
// only where V can look its table up several entries at a time.
template <class V>
constexpr bool has_vector_form(int m) {
  return m != kNormal && (m != kSoftLight || V::kGathers);
}

template <class V>
struct Lanes {
  using R = typename V::R;

  // x / 255 for 0 <= x < 65536, exactly: (x * 0x8081) >> 23.
  MIRETA_SIMD_FN static R div255(R x) { return V::srli7(V::mulhi_u16(x, V::set16(0x8081))); }
  MIRETA_SIMD_FN static R clamp255(R x) { return V::min16(V::max16(x, V::zero()), V::set16(255)); }
  MIRETA_SIMD_FN static R select(R mask, R yes, R no) {
    return V::bor(V::band(mask, yes), V::bandnot(mask, no));
  }
  // floor(num / den), num 0-65535 (unsigned lanes), den 1-510; quotients
  // above 32767 come back as 32767, which every caller clamps anyway.
  MIRETA_SIMD_FN static R div_floor(R num, R den) {
    const R z = V::zero();
    const R lo = V::div_trunc32(V::unpacklo16(num, z), V::unpacklo16(den, z));
    const R hi = V::div_trunc32(V::unpackhi16(num, z), V::unpackhi16(den, z));
    return V::packs32(lo, hi);
  }

  // overlay(d, s); hard light is overlay(s, d).
  MIRETA_SIMD_FN static R overlay(R d, R s) {
    const R d2 = V::add16(d, d);
    const R low = div255(V::mullo16(s, d2));
    const R high =
        V::sub16(V::add16(div255(V::mullo16(s, V::sub16(V::set16(512), d2))), d2), V::set16(257));
    const R k128 = V::set16(128);
    const R r = select(V::cmpgt16(d, k128), high, low);
    return clamp255(select(V::cmpeq16(d, k128), s, r));
  }

  template <int M>
  MIRETA_SIMD_FN static R f(R d, R s) {
    const R k255 = V::set16(255);
    if constexpr (M == kAdd) {
      return V::min16(V::add16(d, s), k255);
    } else if constexpr (M == kSubtract) {
      return V::max16(V::sub16(s, d), V::zero());
    } else if constexpr (M == kMultiply) {
      return div255(V::mullo16(d, s));
    } else if constexpr (M == kDivide) {
      // d = 0: 255 unless s = 0 (the zero divisor is replaced by 1 first).
      const R d0 = V::cmpeq16(d, V::zero());
      const R q = V::min16(div_floor(V::mullo16(s, k255), V::bor(d, V::srli15(d0))), k255);
      const R s_set = V::bandnot(V::cmpeq16(s, V::zero()), k255);
      return select(d0, s_set, q);
    } else if constexpr (M == kScreen) {
      return V::sub16(V::add16(d, s), div255(V::mullo16(d, s)));
    } else if constexpr (M == kLighten) {
      return V::max16(d, s);
    } else if constexpr (M == kDarken) {
      return V::min16(d, s);
    } else if constexpr (M == kDifference) {
      return V::sub16(V::max16(d, s), V::min16(d, s));
    } else if constexpr (M == kExclusion) {
      const R p = div255(V::mullo16(d, s));
      return V::sub16(V::add16(d, s), V::add16(p, p));
    } else if constexpr (M == kOverlay) {
      return overlay(d, s);
    } else if constexpr (M == kColourDodge) {
      return V::min16(div_floor(V::slli8(d), V::sub16(V::set16(256), s)), k255);
    } else if constexpr (M == kColourBurn) {
      const R q = div_floor(V::slli8(V::sub16(k255, d)), V::add16(s, V::set16(1)));
      return V::max16(V::sub16(k255, q), V::zero());
    } else if constexpr (M == kLinearBurn) {
      return clamp255(V::sub16(V::add16(d, s), k255));
    } else if constexpr (M == kHardLight) {
      return overlay(s, d);
    } else if constexpr (M == kVividLight) {
      // s < 128: s = 0 gives 0, and so does a sum d + 2s - 255 of 0 or less.
      const R s2 = V::add16(s, s);
      const R sum = V::sub16(V::add16(d, s2), k255);
      const R low_den = V::bor(s2, V::srli15(V::cmpeq16(s, V::zero())));
      const R low = div_floor(V::mullo16(V::max16(sum, V::zero()), k255), low_den);
      // s >= 128: s = 255 gives 255 (its divisor 0 replaced by 1).
      const R high_den = V::sub16(V::set16(510), s2);
      const R s255 = V::cmpeq16(s, k255);
      const R high = div_floor(V::mullo16(d, k255), V::bor(high_den, V::srli15(s255)));
      const R high_r = select(s255, k255, V::min16(high, k255));
      return V::min16(select(V::cmpgt16(V::set16(128), s), low, high_r), k255);
    } else if constexpr (M == kLinearLight) {
      return clamp255(V::sub16(V::add16(d, V::add16(s, s)), V::set16(256)));
    } else if constexpr (M == kSoftLight) {
      static_assert(kSoftLight + 1 < kBlendModeCount, "a table follows the soft light table");
      return V::lookup(blend_tables().mode[kSoftLight].data(), d, s);
    } else if constexpr (M == kPinLight) {
      const R s2 = V::add16(s, s);
      const R low = V::min16(d, s2);
      const R high = V::max16(d, V::sub16(s2, k255));
      return select(V::cmpgt16(V::set16(128), s), low, high);
    } else {
      static_assert(M == kAdd, "no vector form");
      return s;
    }
  }

  // ((256 - w) d + w F) >> 8 = d + (((F - d) w) >> 8) for w 0-256; the sum
  // stays below 2^16.
  MIRETA_SIMD_FN static R towards(R d, R fv, R w) {
    return V::srli8(V::add16(V::mullo16(V::sub16(V::set16(256), w), d), V::mullo16(w, fv)));
  }
};

enum class MaskBlock { kNothing, kWeighted, kOutOfRange };

// The 16-bit lane weights of one block of Bytes / 4 pixels from the mask
// opacity table: the entry where it is above 1 (else 0) for blue, green and
// red, 0 for alpha. kOutOfRange when an entry is above 256, which the lane
// arithmetic does not cover (the table-driven definition then draws the block).
template <std::size_t Bytes>
inline MaskBlock mask_weights(const std::uint8_t* mask, const std::int32_t* table,
                              std::uint16_t* w) {
  bool any = false;
  for (std::size_t p = 0; p < Bytes; p += 4) {
    const std::int32_t e = table[mask[p]];
    if (e > 256) return MaskBlock::kOutOfRange;
    const auto v = static_cast<std::uint16_t>(e > 1 ? e : 0);
    any = any || v != 0;
    w[p] = w[p + 1] = w[p + 2] = v;
    w[p + 3] = 0;
  }
  return any ? MaskBlock::kWeighted : MaskBlock::kNothing;
}

// Row routines of mode M; the pixels after the last full vector go through
// the table-driven definitions.
template <class V, int M>
struct Rows {
  using R = typename V::R;
  using L = Lanes<V>;

  MIRETA_SIMD_FN static void plain_full(std::uint8_t* dst, const std::uint8_t* src, int a,
                                        std::size_t n) {
    const R z = V::zero();
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const R d = V::load(dst + i), s = V::load(src + i);
      const R lo = L::template f<M>(V::unpacklo8(d, z), V::unpacklo8(s, z));
      const R hi = L::template f<M>(V::unpackhi8(d, z), V::unpackhi8(s, z));
      V::store(dst + i, V::packus16(lo, hi));
    }
    generic::plain_full<M>(dst + i, src + i, a, n - i);
  }

  // d - ((a (d - F) + 255) >> 8) = ((256 - a) d + a F) >> 8.
  MIRETA_SIMD_FN static void plain_weighted(std::uint8_t* dst, const std::uint8_t* src, int a,
                                            std::size_t n) {
    const R z = V::zero();
    const R w = V::set16(a);
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const R d = V::load(dst + i), s = V::load(src + i);
      const R dl = V::unpacklo8(d, z), dh = V::unpackhi8(d, z);
      const R lo = L::towards(dl, L::template f<M>(dl, V::unpacklo8(s, z)), w);
      const R hi = L::towards(dh, L::template f<M>(dh, V::unpackhi8(s, z)), w);
      V::store(dst + i, V::packus16(lo, hi));
    }
    generic::plain_weighted<M>(dst + i, src + i, a, n - i);
  }

  // Blue, green and red towards F with the weight from each pixel's source
  // alpha (0 where that alpha is 0); the destination alpha stays.
  template <bool Full>
  MIRETA_SIMD_FN static R alpha_half(R d, R s, R va) {
    const R sa = V::spread_alpha(s);
    R w;
    if constexpr (Full) {
      w = V::add16(sa, V::set16(1));
    } else {
      // (a (sA + 1)) >> 8 as the high half of (128 a) (2 sA + 2): exact up to a = 256.
      w = V::mulhi_u16(va, V::add16(V::add16(sa, sa), V::set16(2)));
    }
    w = V::bandnot(V::cmpeq16(sa, V::zero()), w);  // pixels without alpha are left alone
    const R r = L::towards(d, L::template f<M>(d, s), w);
    return L::select(V::alpha_words(), d, r);
  }

  template <bool Full>
  MIRETA_SIMD_FN static void alpha_rows(std::uint8_t* dst, const std::uint8_t* src, int a,
                                        std::size_t n) {
    const R z = V::zero();
    const R va = V::set16(128 * a);
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const R s = V::load(src + i);
      if (V::alphas_zero(s)) continue;
      const R d = V::load(dst + i);
      const R lo = alpha_half<Full>(V::unpacklo8(d, z), V::unpacklo8(s, z), va);
      const R hi = alpha_half<Full>(V::unpackhi8(d, z), V::unpackhi8(s, z), va);
      V::store(dst + i, V::packus16(lo, hi));
    }
    if constexpr (Full) {
      generic::alpha_full<M>(dst + i, src + i, a, n - i);
    } else {
      generic::alpha_weighted<M>(dst + i, src + i, a, n - i);
    }
  }
  MIRETA_SIMD_FN static void alpha_full(std::uint8_t* dst, const std::uint8_t* src, int a,
                                        std::size_t n) {
    alpha_rows<true>(dst, src, a, n);
  }

  // Masked: blue, green and red towards F by the mask weight; mode 0 moves
  // towards the source as d - ((w (d - s)) >> 8) = ((256 - w) d + w s + 255) >> 8,
  // which stays below 2^16.
  MIRETA_SIMD_FN static R masked_half(R d, R s, R w) {
    if constexpr (M == kNormal) {
      const R dw = V::mullo16(V::sub16(V::set16(256), w), d);
      return V::srli8(V::add16(V::add16(dw, V::mullo16(w, s)), V::set16(255)));
    } else {
      return L::towards(d, L::template f<M>(d, s), w);
    }
  }
  MIRETA_SIMD_FN static void generic_masked(std::uint8_t* dst, const std::uint8_t* src,
                                            const std::uint8_t* mask, const std::int32_t* table,
                                            std::size_t n) {
    if constexpr (M == kNormal) {
      generic::blend_masked(dst, src, mask, table, n);
    } else {
      generic::mask_generic<M>(dst, src, mask, table, n);
    }
  }
  MIRETA_SIMD_FN static void masked(std::uint8_t* dst, const std::uint8_t* src,
                                    const std::uint8_t* mask, const std::int32_t* table,
                                    std::size_t n) {
    const R z = V::zero();
    alignas(32) std::uint16_t w[V::kBytes];
    const auto* w_bytes = reinterpret_cast<const std::uint8_t*>(w);
    std::size_t i = 0;
    for (; i + V::kBytes <= n; i += V::kBytes) {
      const MaskBlock block = mask_weights<V::kBytes>(mask + i, table, w);
      if (block == MaskBlock::kNothing) continue;
      if (block == MaskBlock::kOutOfRange) {
        generic_masked(dst + i, src + i, mask + i, table, V::kBytes);
        continue;
      }
      const R d = V::load(dst + i), s = V::load(src + i);
      const R first = V::load(w_bytes), second = V::load(w_bytes + V::kBytes);
      const R lo = masked_half(V::unpacklo8(d, z), V::unpacklo8(s, z), V::low_order(first, second));
      const R hi =
          masked_half(V::unpackhi8(d, z), V::unpackhi8(s, z), V::high_order(first, second));
      V::store(dst + i, V::packus16(lo, hi));
    }
    generic_masked(dst + i, src + i, mask + i, table, n - i);
  }
  MIRETA_SIMD_FN static void alpha_weighted(std::uint8_t* dst, const std::uint8_t* src, int a,
                                            std::size_t n) {
    alpha_rows<false>(dst, src, a, n);
  }
};

// Puts the vector forms into the PLAIN and ALPHA tables wherever the plain
// set uses the table-driven definition (members with their own arithmetic
// stay as they are).
template <class V, int M>
void install_mode(PixelRoutines& r) {
  const PixelRoutines& reference = plain_routines();
  if constexpr (M == kNormal) {
    if (reference.blend_masked == generic::blend_masked) {
      r.blend_masked = Rows<V, M>::masked;
      r.mask[2 * M] = r.mask[2 * M + 1] = r.blend_masked;
    }
  }
  if constexpr (has_vector_form<V>(M)) {
    for (int e : {2 * M, 2 * M + 1})
      if (reference.mask[e] == generic::mask_generic<M>) r.mask[e] = Rows<V, M>::masked;
    const auto replace = [](RowFn& slot, RowFn reference_fn, RowFn generic_fn, RowFn vector_fn) {
      if (reference_fn == generic_fn) slot = vector_fn;
    };
    replace(r.plain[2 * M], reference.plain[2 * M], generic::plain_weighted<M>,
            Rows<V, M>::plain_weighted);
    replace(r.plain[2 * M + 1], reference.plain[2 * M + 1], generic::plain_full<M>,
            Rows<V, M>::plain_full);
    replace(r.alpha[2 * M], reference.alpha[2 * M], generic::alpha_weighted<M>,
            Rows<V, M>::alpha_weighted);
    replace(r.alpha[2 * M + 1], reference.alpha[2 * M + 1], generic::alpha_full<M>,
            Rows<V, M>::alpha_full);
    if constexpr (M == kScreen) r.screen_const = r.plain[2 * M];
    if constexpr (M == kAdd) r.add_alpha_const = r.alpha[2 * M];
  }
}

template <class V, int... M>
void install_modes(PixelRoutines& r, std::integer_sequence<int, M...>) {
  (install_mode<V, M>(r), ...);
}

template <class V>
void install_vector_modes(PixelRoutines& r) {
  install_modes<V>(r, std::make_integer_sequence<int, kBlendModeCount>());
}

}  // namespace mireta::image::simd_modes
