/*
 * Fills a PixelRoutines object's row tables and provides the table-driven and "over" row routines
 * behind them. Each table holds two entries per blend mode: entry 2*mode is the partial-opacity
 * routine and 2*mode+1 the full-opacity one. fill_shared_routines first stores the shared
 * routines, then puts the generic routines in every mode's slots, then lets fill_members overwrite
 * the slots a variant set provides. Because of that order, a set's own primitives replace the
 * generic ones. row and masked_row then pick an entry from a mode and an opacity, sending unknown
 * modes to mode 0.
 */
#include "image/row_tables.h"

#include <cstring>
#include <utility>

#include "image/blend_tables.h"
#include "image/pixel_formulas.h"

namespace mireta::image {
namespace {

using formulas::u8;
using generic::alpha_full;
using generic::alpha_weighted;
using generic::blend_masked;
using generic::mask_generic;
using generic::plain_full;
using generic::plain_weighted;
using generic::towards;

// The weight combines the mask's table value with the source alpha, and colour is moved with a
// 16-bit shift. Mode 0 uses w × sa; other modes use w + w × sa. For example, w = 128 and sa = 255
// give 32640 in mode 0, just under half the way. Pixels with w ≤ 1 or a zero source alpha are left
// alone.
template <int M>
void mask_alpha_generic(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* mask,
                        const std::int32_t* table, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4) {
    const int w = table[mask[i]];
    const int sa = src[i + 3];
    if (w <= 1 || sa == 0) continue;
    towards<M, 16>(dst + i, src + i, M == 0 ? w * sa : w + w * sa, t);
  }
}

// Each output pixel is the average of the 2×2 block starting at source pixel 2p; `offset` is the
// byte distance to the row below. The division truncates, so channel values 10, 11, 11, 11 give
// 10.
void average_2x2(std::uint8_t* dst, const std::uint8_t* src, std::size_t offset,
                 std::size_t count) {
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* a = src + 8 * p;
    const std::uint8_t* b = a + offset;
    for (int c = 0; c < 4; ++c) dst[4 * p + c] = u8((a[c] + a[c + 4] + b[c] + b[c + 4]) / 4);
  }
}

// A = 0 (both alphas 0): alpha 0, colour unchanged.
void over_px(std::uint8_t* d, const std::uint8_t* s, int da, const BlendTables& t) {
  const int sa = s[3];
  // The new alpha is da + sa minus the table value p(da, sa). Colour then moves towards the source
  // by r(a, sa)/256.
  const int a = da + sa - t.p(da, sa);
  d[3] = u8(a);
  if (a == 0) return;
  const int w = t.r(a, sa);
  for (int c = 0; c < 3; ++c) d[c] = u8(d[c] + (((s[c] - d[c]) * w) >> 8));
}

void over_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4) over_px(dst + i, src + i, dst[i + 3], t);
}

// The destination alpha is scaled by a/256 before the over step. For example, a = 128 turns a
// destination alpha of 200 into 100.
void over_alpha_faded(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4) over_px(dst + i, src + i, (a * dst[i + 3]) >> 8, t);
}

void over_alpha_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  const BlendTables& t = blend_tables();
  for (std::size_t i = 0; i < n; i += 4) {
    std::uint8_t* d = dst + i;
    const int sa = src[i + 3];
    // Here `a` scales the change in alpha instead. With a = 256 the result equals over_px's da +
    // sa - p(da, sa), because (256x + 255) >> 8 is x; a smaller a shrinks the change in
    // proportion. The colour weight a × r(na, sa) therefore needs a 16-bit shift.
    const int na = d[3] - ((a * (t.p(d[3], sa) - sa) + 255) >> 8);
    d[3] = u8(na);
    if (na == 0) continue;
    const int w = a * t.r(na, sa);
    for (int c = 0; c < 3; ++c) d[c] = u8(d[c] + (((src[i + c] - d[c]) * w) >> 16));
  }
}

// `a` fades the destination alpha, as in over_alpha_faded, and `b` scales the source. Colour moves
// by b/256 of the difference, times sa/(na + 1).
void over_alpha_scaled(std::uint8_t* dst, const std::uint8_t* src, int a, int b, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) {
    std::uint8_t* d = dst + i;
    const int sa = src[i + 3];
    const int da = (a * d[3]) >> 8;
    const int na = da + ((b * (sa - ((da * (sa + 1)) >> 8))) >> 8);
    d[3] = u8(na);
    for (int c = 0; c < 3; ++c)
      d[c] = u8(d[c] + ((((src[i + c] - d[c]) * b) >> 8) * sa) / (na + 1));
  }
}

// Both mask entries share one routine. Only the partial entry of mask_alpha is filled, because
// masked_row reads only that one.
template <int M>
void fill_mode(PixelRoutines& r) {
  r.plain[2 * M] = plain_weighted<M>;
  r.plain[2 * M + 1] = plain_full<M>;
  r.alpha[2 * M] = alpha_weighted<M>;
  r.alpha[2 * M + 1] = alpha_full<M>;
  r.mask[2 * M] = r.mask[2 * M + 1] = mask_generic<M>;
  r.mask_alpha[2 * M] = mask_alpha_generic<M>;
}

// A fold expression over 0..kBlendModeCount-1 gives every mode the generic routines before
// fill_members replaces some of them.
template <int... M>
void fill_modes(PixelRoutines& r, std::integer_sequence<int, M...>) {
  (fill_mode<M>(r), ...);
}

// kNormal takes the set's routines in every slot. kAdd also takes add_const for partial plain. The
// other listed modes mostly replace only the full-opacity plain entry and keep the generic partial
// routines.
void fill_members(PixelRoutines& r, const MemberRows& m) {
  r.plain[2 * kNormal] = r.blend_const;
  r.plain[2 * kNormal + 1] = m.copy;
  r.alpha[2 * kNormal] = r.blend_alpha_const;
  r.alpha[2 * kNormal + 1] = m.blend_alpha;
  r.mask[2 * kNormal] = r.mask[2 * kNormal + 1] = r.blend_masked;
  r.plain[2 * kAdd] = r.add_const;
  r.plain[2 * kAdd + 1] = m.add_sat;
  r.alpha[2 * kAdd] = r.add_alpha_const;
  r.plain[2 * kSubtract + 1] = m.sub_sat;
  r.plain[2 * kMultiply + 1] = m.multiply;
  r.plain[2 * kScreen] = r.screen_const;
  r.plain[2 * kScreen + 1] = m.screen;
  r.plain[2 * kLighten + 1] = m.lighten;
  r.plain[2 * kDarken + 1] = m.darken;
  r.plain[2 * kLinearBurn + 1] = m.linear_burn;
  r.plain[2 * kLinearLight + 1] = m.linear_light;
}

void add_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // The 256 fills the opacity parameter, which alpha_full does not use.
  alpha_full<kAdd>(dst, src, 256, n);
}

}  // namespace

// The order matters: blend_masked, add_alpha_const and screen_const must be set before
// fill_members copies them into the tables.
void fill_shared_routines(PixelRoutines& r, const MemberRows& members) {
  r.blend_masked = blend_masked;
  r.add_alpha = add_alpha;
  r.add_alpha_const = alpha_weighted<kAdd>;
  r.screen_const = plain_weighted<kScreen>;
  r.average_2x2 = average_2x2;
  r.over_alpha = over_alpha;
  r.over_alpha_const = over_alpha_const;
  r.over_alpha_faded = over_alpha_faded;
  r.over_alpha_scaled = over_alpha_scaled;
  fill_modes(r, std::make_integer_sequence<int, kBlendModeCount>());
  fill_members(r, members);
}

RowFn PixelRoutines::row(RowTable table, int blend_mode, int opacity) const {
  // Modes outside 0..kBlendModeCount-1 become mode 0, and opacity 256 or above picks the full
  // entry. For example, mode 3 reads entry 6 at opacity 128 and entry 7 at opacity 256.
  const int mode = blend_mode >= 0 && blend_mode < kBlendModeCount ? blend_mode : 0;
  const int entry = 2 * mode + (opacity >= 256 ? 1 : 0);
  return table == RowTable::kAlpha ? alpha[entry] : plain[entry];
}

MaskRowFn PixelRoutines::masked_row(RowTable table, int blend_mode, int opacity) const {
  const int mode = blend_mode >= 0 && blend_mode < kBlendModeCount ? blend_mode : 0;
  // The mask-alpha table has only partial entries, so opacity is ignored here.
  if (table == RowTable::kMaskAlpha) return mask_alpha[2 * mode];
  return mask[2 * mode + (opacity >= 256 ? 1 : 0)];
}

}  // namespace mireta::image
