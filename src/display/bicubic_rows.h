// One output row of the bicubic filter as a routine set: the plain form and
// a packed one (SSE2) that gives the same bytes.
//
// Output pixel j sits at source position xs[j] (in 1/256 pixel) on row
// position py; it sums the 4 x 4 source pixels around it with weights
// (K(dy) x K(dx)) / 256, skipping taps whose place in the whole buffer lies
// before its start or past its end, and divides by the sum of the weights
// used (1 when that is 0), clamped to 0 .. 255. Positions outside the
// source give 0.
#pragma once

#include <array>
#include <cstdint>

#include "image/pixel_image.h"

namespace mireta::display {

// K(n / 256) x 256, truncated, n = 0 .. 512.
using CubicKernel = std::array<std::int32_t, 513>;
const CubicKernel& cubic_kernel();

struct BicubicRows {
  const char* name;
  void (*row)(std::uint8_t* out, const image::PixelImage& src, const std::int64_t* xs,
              std::int32_t count, std::int64_t py);
};

const BicubicRows& plain_bicubic_rows();
// The SSE2 set (the plain one where the compiler does not target SSE2).
const BicubicRows& packed_bicubic_rows();

}  // namespace mireta::display
