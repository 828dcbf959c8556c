// Row-at-a-time pixel primitives and the four row-routine tables of the
// compositor's jobs, in a plain variant set (per byte, through the blend
// tables), a packed one (SSE2) and a wide one (AVX2, chosen at run time),
// which all give the same bytes. n is a byte count, a multiple of 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mireta::image {

using RowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, int a, std::size_t n);
using Row2Fn = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);
// The mask opacity table (256 entries, indexed by the mask pixel's blue
// byte) is built by the compositor from the layer's threshold and softness.
using MaskRowFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* mask,
                           const std::int32_t* mask_table, std::size_t n);

inline constexpr int kRowTableSize = 38;

enum class RowTable { kPlain, kAlpha, kMask, kMaskAlpha };

struct PixelRoutines {
  const char* name;
  void (*fill_zero)(std::uint8_t* dst, std::size_t n);
  Row2Fn copy_bytes;
  void (*fill_bytes)(std::uint8_t* dst, std::size_t n, std::uint32_t value);
  void (*fill_pixels)(std::uint8_t* dst, std::size_t n, std::uint32_t value);
  RowFn blend_const;
  Row2Fn blend_alpha;
  RowFn blend_alpha_const;
  MaskRowFn blend_masked;
  void (*crossfade)(std::uint8_t* dst, const std::uint8_t* src1, const std::uint8_t* src2, int a,
                    std::size_t n);
  Row2Fn add_sat;
  RowFn add_const;
  Row2Fn add_alpha;
  RowFn add_alpha_const;
  Row2Fn sub_sat;
  Row2Fn multiply_bytes;
  Row2Fn screen_bytes;
  RowFn screen_const;
  Row2Fn lighten_bytes;
  Row2Fn darken_bytes;
  Row2Fn linear_burn_bytes;
  Row2Fn linear_light_bytes;
  void (*average_2x2)(std::uint8_t* dst, const std::uint8_t* src, std::size_t offset,
                      std::size_t count);
  Row2Fn over_alpha;
  RowFn over_alpha_const;
  RowFn over_alpha_faded;
  void (*over_alpha_scaled)(std::uint8_t* dst, const std::uint8_t* src, int a, int b,
                            std::size_t n);

  // Entry 2 x mode + 1 for opacity 256, 2 x mode otherwise.
  std::array<RowFn, kRowTableSize> plain;
  std::array<RowFn, kRowTableSize> alpha;
  std::array<MaskRowFn, kRowTableSize> mask;
  std::array<MaskRowFn, kRowTableSize> mask_alpha;  // even entries only

  // The routine for a layer's mode and opacity; modes outside 0-18 draw as 0.
  RowFn row(RowTable table, int blend_mode, int opacity) const;
  MaskRowFn masked_row(RowTable table, int blend_mode, int opacity) const;
};

const PixelRoutines& plain_routines();
// The packed set; the plain set where the processor lacks SSE2.
const PixelRoutines& packed_routines();
// The packed set with its blends done in AVX2 lanes, or null without AVX2.
const PixelRoutines* wide_routines();

enum class RoutineChoice { kSettings, kForcePlain, kForcePacked };

// The set for the settings words "MMX routines" and "SSE2 routines": the
// packed set (its AVX2 form where present) when either is on (SSE2 implies
// the older features).
const PixelRoutines& select_pixel_routines(bool mmx_setting, bool sse2_setting,
                                           RoutineChoice choice = RoutineChoice::kSettings);

}  // namespace mireta::image
