// The SSE2 bilinear row loops: two output pixels per step in the horizontal
// pass, four in the vertical ones. Every product and sum stays below 65536,
// so 16-bit lanes give the plain set's values exactly; the last pixels of a
// row go through the plain set.
#include "display/bilinear_rows.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace mireta::display {
namespace {

inline __m128i load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store(void* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Both neighbours of one output pixel, widened and weighted: lanes 0-3 hold
// the left pixel's products, lanes 4-7 the right one's.
inline __m128i weighted_pair(const std::uint8_t* p, const ColumnWeights& w) {
  const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_mullo_epi16(_mm_unpacklo_epi8(two, _mm_setzero_si128()), load(w.w));
}

void horizontal(std::uint16_t* out, const std::uint8_t* src, const std::size_t* offsets,
                const ColumnWeights* weights, std::int32_t count) {
  std::int32_t j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m128i a = weighted_pair(src + offsets[j], weights[j]);
    const __m128i b = weighted_pair(src + offsets[j + 1], weights[j + 1]);
    store(out + 4 * j, _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
  }
  if (j < count) plain_bilinear_rows().horizontal(out + 4 * j, src, offsets + j, weights + j, 1);
}

void vertical_serial(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                     int fy, std::size_t values) {
  const __m128i up = _mm_set1_epi16(static_cast<short>(256 - fy));
  const __m128i down = _mm_set1_epi16(static_cast<short>(fy));
  auto blend = [&](std::size_t k) {
    const __m128i t = _mm_srli_epi16(load(top + k), 8);
    const __m128i b = _mm_srli_epi16(load(bottom + k), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, up), _mm_mullo_epi16(b, down)), 8);
  };
  std::size_t k = 0;
  for (; k + 16 <= values; k += 16) store(out + k, _mm_packus_epi16(blend(k), blend(k + 8)));
  plain_bilinear_rows().vertical_serial(out + k, top + k, bottom + k, fy, values - k);
}

void vertical_parallel(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                       int fy, std::size_t values) {
  const __m128i up = _mm_set1_epi16(static_cast<short>(256 - fy));
  const __m128i down = _mm_set1_epi16(static_cast<short>(fy));
  auto blend = [&](std::size_t k) {
    return _mm_add_epi16(_mm_mulhi_epu16(load(top + k), up),
                         _mm_mulhi_epu16(load(bottom + k), down));
  };
  std::size_t k = 0;
  for (; k + 16 <= values; k += 16) store(out + k, _mm_packus_epi16(blend(k), blend(k + 8)));
  plain_bilinear_rows().vertical_parallel(out + k, top + k, bottom + k, fy, values - k);
}

}  // namespace

const BilinearRows& packed_bilinear_rows() {
  static constexpr BilinearRows rows{"sse2", horizontal, vertical_serial, vertical_parallel};
  return rows;
}

}  // namespace mireta::display

#else

namespace mireta::display {
const BilinearRows& packed_bilinear_rows() {
  return plain_bilinear_rows();
}
}  // namespace mireta::display

#endif
