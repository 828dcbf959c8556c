// Per-pixel definitions of the primitives; the plain set is built from them
// and the packed set uses them for the pixels after its last full vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mireta::image::formulas {

inline std::uint8_t u8(int v) {
  return static_cast<std::uint8_t>(v);
}

inline std::uint8_t blend_const_byte(int d, int s, int a) {
  // a runs from 0 to 256: below 128 the result steps from d toward s, above 128 from s back toward
  // d, and exactly 128 averages the halves. So a = 0 keeps d and a = 256 gives s. Example d = 0, s
  // = 255, a = 64: 255 x 64 >> 8 = 63.
  if (a < 128) return u8(d + (((s - d) * a) >> 8));
  if (a == 128) return u8((d >> 1) + (s >> 1));
  return u8(s + (((d - s) * (256 - a)) >> 8));
}
inline void blend_const_px(std::uint8_t* d, const std::uint8_t* s, int a) {
  for (int i = 0; i < 4; ++i) d[i] = blend_const_byte(d[i], s[i], a);
}
inline void weighted_px(std::uint8_t* d, const std::uint8_t* s, int w) {
  // The weights 256 - w and w + 1 sum to 257, so w = 0 keeps d and w = 255 gives s for any bytes.
  for (int i = 0; i < 4; ++i) d[i] = u8((d[i] * (256 - w) + s[i] * (w + 1)) >> 8);
}
inline void blend_alpha_px(std::uint8_t* d, const std::uint8_t* s) {
  weighted_px(d, s, s[3]);
}
inline void blend_alpha_const_px(std::uint8_t* d, const std::uint8_t* s, int a) {
  // The constant opacity scales the source alpha first, so a = 256 with alpha 255 gives weight
  // 255.
  weighted_px(d, s, (a * s[3]) >> 8);
}
inline std::uint8_t add_sat_byte(int d, int s) {
  return u8(std::min(d + s, 255));
}
inline std::uint8_t add_const_byte(int d, int s, int a) {
  return u8(std::min(255, d + ((a * s) >> 8)));
}
inline std::uint8_t sub_sat_byte(int d, int s) {
  // The destination is taken from the source: the result is s - d, floored at 0.
  return u8(std::max(s - d, 0));
}
inline std::uint8_t multiply_byte(int d, int s) {
  // Multiplying by s + 1 makes s = 255 return d unchanged.
  return u8((d * (s + 1)) >> 8);
}
inline std::uint8_t screen_byte(int d, int s) {
  // Screen is d + s minus their product, so s = 0 keeps d and s = 255 gives 255.
  return u8(std::clamp(d + s - ((d * (s + 1)) >> 8), 0, 255));
}
inline std::uint8_t lighten_byte(int d, int s) {
  return u8(std::max(d, s));
}
inline std::uint8_t darken_byte(int d, int s) {
  return u8(std::min(d, s));
}
inline std::uint8_t linear_burn_byte(int d, int s) {
  return u8(std::clamp(d + s - 255, 0, 255));
}
inline std::uint8_t linear_light_byte(int d, int s) {
  return u8(std::clamp(d + 2 * s - 256, 0, 255));
}

// Applies a byte function to bytes [from, n).
template <std::uint8_t (*F)(int, int)>
inline void bytes_from(std::uint8_t* dst, const std::uint8_t* src, std::size_t from,
                       std::size_t n) {
  for (std::size_t i = from; i < n; ++i) dst[i] = F(dst[i], src[i]);
}

}  // namespace mireta::image::formulas
