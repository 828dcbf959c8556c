// The plain variant set: every primitive written out per byte or per pixel.
#include <cstring>

#include "image/blend_tables.h"
#include "image/pixel_formulas.h"
#include "image/pixel_routines.h"
#include "image/row_tables.h"

namespace mireta::image {
namespace {

using namespace formulas;

// Clears all `n` bytes, with no pixel alignment required.
void fill_zero(std::uint8_t* dst, std::size_t n) {
  std::memset(dst, 0, n);
}
// Uses `memmove`, so `dst` and `src` may overlap.
void copy_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::memmove(dst, src, n);
}
// Only the low byte of `v` is used; the other three bytes of the pixel value are ignored.
void fill_bytes(std::uint8_t* dst, std::size_t n, std::uint32_t v) {
  std::memset(dst, int(v & 0xFF), n);
}
// Writes whole pixels only, in the host's byte order of `v`. Any bytes past the last multiple of
// four stay untouched; for example, n = 10 writes bytes 0-7.
void fill_pixels(std::uint8_t* dst, std::size_t n, std::uint32_t v) {
  for (std::size_t i = 0; i + 4 <= n; i += 4) std::memcpy(dst + i, &v, 4);
}
// Treats `n` as a byte count that is a whole number of pixels: each step hands four bytes to the
// per-pixel formula.
void blend_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) blend_const_px(dst + i, src + i, a);
}
void blend_alpha(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) blend_alpha_px(dst + i, src + i);
}
void blend_alpha_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) blend_alpha_const_px(dst + i, src + i, a);
}
// Applies the per-byte formula to every byte from offset 0 to `n`; the other byte-wise modes below
// do the same with their own formulas.
void add_sat(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<add_sat_byte>(dst, src, 0, n);
}
// The weight `a` is passed to each byte's formula unchanged.
void add_const(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = add_const_byte(dst[i], src[i], a);
}
void sub_sat(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<sub_sat_byte>(dst, src, 0, n);
}
void multiply_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<multiply_byte>(dst, src, 0, n);
}
void screen_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<screen_byte>(dst, src, 0, n);
}
void lighten_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<lighten_byte>(dst, src, 0, n);
}
void darken_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<darken_byte>(dst, src, 0, n);
}
void linear_burn_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<linear_burn_byte>(dst, src, 0, n);
}
void linear_light_bytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  bytes_from<linear_light_byte>(dst, src, 0, n);
}

PixelRoutines make_plain() {
  // Value-initialised, so any entry not assigned below stays null or zero.
  PixelRoutines r{};
  r.name = "plain";
  r.fill_zero = fill_zero;
  r.copy_bytes = copy_bytes;
  r.fill_bytes = fill_bytes;
  r.fill_pixels = fill_pixels;
  r.blend_const = blend_const;
  r.blend_alpha = blend_alpha;
  r.blend_alpha_const = blend_alpha_const;
  r.add_sat = add_sat;
  r.add_const = add_const;
  r.sub_sat = sub_sat;
  r.multiply_bytes = multiply_bytes;
  r.screen_bytes = screen_bytes;
  r.lighten_bytes = lighten_bytes;
  r.darken_bytes = darken_bytes;
  r.linear_burn_bytes = linear_burn_bytes;
  r.linear_light_bytes = linear_light_bytes;
  r.crossfade = crossfade_with<blend_const>;
  // Hands over the row forms of ten primitives in a fixed order; the same list and order appear in
  // the packed set.
  fill_shared_routines(
      r, {as_row<copy_bytes>, as_row<blend_alpha>, as_row<add_sat>, as_row<sub_sat>,
          as_row<multiply_bytes>, as_row<screen_bytes>, as_row<lighten_bytes>, as_row<darken_bytes>,
          as_row<linear_burn_bytes>, as_row<linear_light_bytes>});
  return r;
}

}  // namespace

const PixelRoutines& plain_routines() {
  // Built once, on the first call; later calls return the same object.
  static const PixelRoutines routines = make_plain();
  return routines;
}

}  // namespace mireta::image
