// The inner loops of the bilinear scaler, as a routine set: a portable one
// and, on x86-64, an SSE2 one that gives the same bytes.
//
// The horizontal pass turns one source row into the unshifted sums
// p0 * (256 - fx) + p1 * fx per output pixel and channel (at most 65280,
// so they fit 16 bits). The vertical passes blend two such rows into
// bytes, with either of the scaler's two rounding variants.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mireta::display {

// Weights of one output column: 256 - fx in lanes 0-3, fx in lanes 4-7.
struct ColumnWeights {
  std::uint16_t w[8];
};

struct BilinearRows {
  const char* name;
  // out[4j + c] = src[offsets[j] + c] * (256 - fx_j) + src[offsets[j] + 4 + c] * fx_j.
  void (*horizontal)(std::uint16_t* out, const std::uint8_t* src, const std::size_t* offsets,
                     const ColumnWeights* weights, std::int32_t count);
  // out[k] = ((top[k] >> 8) * (256 - fy) + (bottom[k] >> 8) * fy) >> 8.
  void (*vertical_serial)(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                          int fy, std::size_t values);
  // out[k] = (top[k] * (256 - fy)) >> 16 + (bottom[k] * fy) >> 16.
  void (*vertical_parallel)(std::uint8_t* out, const std::uint16_t* top,
                            const std::uint16_t* bottom, int fy, std::size_t values);
};

const BilinearRows& plain_bilinear_rows();
// The SSE2 set where the compiler targets it, else the plain one.
const BilinearRows& packed_bilinear_rows();

}  // namespace mireta::display
