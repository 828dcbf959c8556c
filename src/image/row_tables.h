// Routines both variant sets share (table-driven modes, masks, the
// alpha-preserving "over") and the filling of the four row tables from a
// set's primitives.
#pragma once

#include <cstring>

#include "image/blend_tables.h"
#include "image/pixel_formulas.h"
#include "image/pixel_routines.h"

namespace mireta::image {

// A full-opacity primitive in the shape of a row routine.
template <Row2Fn F>
void as_row(std::uint8_t* dst, const std::uint8_t* src, int, std::size_t n) {
  F(dst, src, n);
}

// The blend_const formula from two sources, through a set's blend_const.
template <RowFn BlendConst>
void crossfade_with(std::uint8_t* dst, const std::uint8_t* src1, const std::uint8_t* src2, int a,
                    std::size_t n) {
  if (dst != src1) std::memmove(dst, src1, n);
  BlendConst(dst, src2, a, n);
}

// The full-opacity PLAIN members (and mode 0 ALPHA) a set provides.
struct MemberRows {
  RowFn copy, blend_alpha, add_sat, sub_sat, multiply, screen, lighten, darken, linear_burn,
      linear_light;
};

// The table-driven row routines of every formula mode: the definitions, and
// what the vector forms finish a row's last pixels with.
namespace generic {

template <int M>
void plain_full(std::uint8_t* dst, const std::uint8_t* src, int, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; ++i) dst[i] = t.f(M, dst[i], src[i]);
}

template <int M>
void plain_weighted(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; ++i) {
    const int d = dst[i];
    dst[i] = formulas::u8(d - ((a * (d - t.f(M, d, src[i])) + 255) >> 8));
  }
}

// Blue, green and red moved towards F by w / 2^shift; alpha kept.
template <int M, int Shift>
inline void towards(std::uint8_t* d, const std::uint8_t* s, int w, const BlendTables& t) {
  for (int c = 0; c < 3; ++c)
    d[c] = formulas::u8(d[c] + (((t.f(M, d[c], s[c]) - d[c]) * w) >> Shift));
}

template <int M>
void alpha_full(std::uint8_t* dst, const std::uint8_t* src, int, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4)
    if (src[i + 3] != 0) towards<M, 8>(dst + i, src + i, src[i + 3] + 1, t);
}

template <int M>
void alpha_weighted(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4)
    if (src[i + 3] != 0) towards<M, 8>(dst + i, src + i, (a * src[i + 3] + a) >> 8, t);
}

template <int M>
void mask_generic(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* mask,
                  const std::int32_t* table, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4) {
    const int w = table[mask[i]];
    if (w > 1) towards<M, 8>(dst + i, src + i, w, t);
  }
}

inline void blend_masked(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* mask,
                         const std::int32_t* table, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) {
    const int w = table[mask[i]];
    if (w <= 1) continue;
    for (int c = 0; c < 3; ++c)
      dst[i + c] = formulas::u8(dst[i + c] - ((w * (dst[i + c] - src[i + c])) >> 8));
  }
}

}  // namespace generic

// Expects the set's own primitives filled; adds the shared ones and the tables.
void fill_shared_routines(PixelRoutines& r, const MemberRows& members);

}  // namespace mireta::image
