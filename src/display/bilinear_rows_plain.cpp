// The portable bilinear row loops, one value at a time.
#include "display/bilinear_rows.h"

namespace mireta::display {
namespace {

// Only lanes 0 and 4 are read, because all four channels share one weight pair. Example: p0 = 100,
// p1 = 200 and fx = 64 give 100 * 192 + 200 * 64 = 32000.
void horizontal(std::uint16_t* out, const std::uint8_t* src, const std::size_t* offsets,
                const ColumnWeights* weights, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    const std::uint8_t* p = src + offsets[j];
    const unsigned left = weights[j].w[0], right = weights[j].w[4];
    for (int c = 0; c < 4; ++c)
      out[4 * j + c] = static_cast<std::uint16_t>(p[c] * left + p[4 + c] * right);
  }
}

// Each sum loses its low 8 bits before the blend: 32000 becomes 125, and with fy = 128 and a
// bottom value of 125 the result is 125.
void vertical_serial(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                     int fy, std::size_t values) {
  const unsigned up = 256u - static_cast<unsigned>(fy), down = static_cast<unsigned>(fy);
  for (std::size_t k = 0; k < values; ++k)
    out[k] = static_cast<std::uint8_t>(((top[k] >> 8) * up + (bottom[k] >> 8) * down) >> 8);
}

// Each product is shifted on its own, so nothing is dropped beforehand: top = 32000 with fy = 0
// gives (32000 * 256) >> 16 = 125.
void vertical_parallel(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                       int fy, std::size_t values) {
  const unsigned up = 256u - static_cast<unsigned>(fy), down = static_cast<unsigned>(fy);
  for (std::size_t k = 0; k < values; ++k)
    out[k] = static_cast<std::uint8_t>(((top[k] * up) >> 16) + ((bottom[k] * down) >> 16));
}

}  // namespace

const BilinearRows& plain_bilinear_rows() {
  static constexpr BilinearRows rows{"plain", horizontal, vertical_serial, vertical_parallel};
  return rows;
}

}  // namespace mireta::display
