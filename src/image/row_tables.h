// Routines both variant sets share (table-driven modes, masks, the
// alpha-preserving "over") and the filling of the four row tables from a
// set's primitives.
#pragma once

#include <cstring>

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

// Expects the set's own primitives filled; adds the shared ones and the tables.
void fill_shared_routines(PixelRoutines& r, const MemberRows& members);

}  // namespace mireta::image
