// The integer and real helpers every script computation goes through:
// wrapping 64-bit arithmetic, division that never traps, the saturating
// real-to-integer conversion, and the engine-wide text limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace mireta::vm {

// The longest text a value slot, pool buffer or element may hold; a longer
// text is reported as out of memory (msg::kOutOfMemory).
inline constexpr std::size_t kMaxTextBytes = 65534;

inline constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_neg(std::int64_t a) {
  return static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(a));
}
// Truncating division for b != 0; INT64_MIN / -1 gives INT64_MIN.
constexpr std::int64_t wrap_div(std::int64_t a, std::int64_t b) {
  return b == -1 ? wrap_neg(a) : a / b;
}
// Remainder for b != 0; INT64_MIN % -1 gives 0.
constexpr std::int64_t wrap_rem(std::int64_t a, std::int64_t b) {
  return b == -1 ? 0 : a % b;
}

// Truncation toward zero; NaN, infinities and values outside int64 give
// INT64_MIN.
constexpr std::int64_t trunc_to_i64(double d) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(d >= -kLimit && d < kLimit)) return kInt64Min;
  return static_cast<std::int64_t>(d);
}

}  // namespace mireta::vm
