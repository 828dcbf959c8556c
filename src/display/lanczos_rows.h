// The two separable passes of the Lanczos filter as a routine set: a plain
// one in 64-bit sums, a packed one (SSE2) and a wide one (its column pass in
// AVX2, chosen at run time), which give the same bytes.
//
// Each output index i has taps first[i] .. first[i] + count[i] - 1 (inside
// the input) with integer weights; its bytes are the weighted sums divided
// by total[i] = 1 + the sum of its weights (1 where that is not positive),
// truncated and clamped to 0 .. 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mireta::display {

struct LanczosTable {
  std::int32_t outputs = 0;
  std::vector<std::int32_t> first, count;
  std::vector<std::size_t> offset;   // where output i's taps start in `weight`
  std::vector<std::int64_t> weight;  // count[i] entries per output
  std::vector<std::int64_t> total;
  // The packed form: taps in pairs (an odd count gets a last tap of weight
  // 0 on the next input), each weight w split as 256 hi + lo with lo 0 .. 255,
  // both halves of a pair in one 32-bit word; and 1 / total.
  bool packed = false;  // every weight and sum fits the 32-bit lanes
  std::vector<std::size_t> pair_offset;
  std::vector<std::uint32_t> hi, lo;
  std::vector<double> inverse;
};

// The taps of m outputs over n inputs.
LanczosTable lanczos_table(std::int32_t n, std::int32_t m);

struct LanczosRows {
  const char* name;
  // One output row along the row: out[i] from the taps of `t` over `in`.
  void (*across)(std::uint8_t* out, const std::uint8_t* in, const LanczosTable& t);
  // Output row i down the columns: `rows` of `in` (row k at in + k * stride),
  // `bytes` bytes wide.
  void (*down)(std::uint8_t* out, const std::uint8_t* in, std::size_t stride, std::size_t bytes,
               const LanczosTable& t, std::int32_t i);
};

const LanczosRows& plain_lanczos_rows();
// The SSE2 set (the plain one where the compiler does not target SSE2).
const LanczosRows& packed_lanczos_rows();
// The SSE2 set with its column pass in AVX2, or null without AVX2.
const LanczosRows* wide_lanczos_rows();
// The wide set where there is one, else the packed set.
const LanczosRows& fastest_lanczos_rows();

}  // namespace mireta::display
