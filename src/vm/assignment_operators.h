// The compound assignment operators (codes 0-8) on stored integers and reals.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/arithmetic.h"

namespace mireta::vm {

// Divisors of 0 keep the element; unknown codes keep it too.
constexpr std::int64_t apply_integer_operator(std::uint8_t op, std::int64_t current,
                                              std::int64_t value) {
  switch (op) {
    case 0:
      return value;
    case 1:
      return wrap_add(current, value);
    case 2:
      return wrap_sub(current, value);
    case 3:
      return wrap_mul(current, value);
    case 4:
      return value == 0 ? current : wrap_div(current, value);
    case 5:
      return value == 0 ? current : wrap_rem(current, value);
    case 6:
      return current & value;
    case 7:
      return current | value;
    case 8:
      return current ^ value;
    default:
      return current;
  }
}

// Codes 5-8 work on both sides truncated to int64; a divisor of 0 or NaN, or
// one that truncates to 0, keeps the element.
inline double apply_real_operator(std::uint8_t op, double current, double value) {
  switch (op) {
    case 0:
      return value;
    case 1:
      return current + value;
    case 2:
      return current - value;
    case 3:
      return current * value;
    case 4:
      return (value == 0.0 || std::isnan(value)) ? current : current / value;
    case 5: {
      const std::int64_t divisor = trunc_to_i64(value);
      if (std::isnan(value) || divisor == 0) return current;
      return static_cast<double>(wrap_rem(trunc_to_i64(current), divisor));
    }
    case 6:
      return static_cast<double>(trunc_to_i64(current) & trunc_to_i64(value));
    case 7:
      return static_cast<double>(trunc_to_i64(current) | trunc_to_i64(value));
    case 8:
      return static_cast<double>(trunc_to_i64(current) ^ trunc_to_i64(value));
    default:
      return current;
  }
}

}  // namespace mireta::vm
