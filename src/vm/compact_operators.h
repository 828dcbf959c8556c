// The two-operand operations of the evaluator on numbers, shared by the
// compact form's evaluation and its constant folding so both compute alike.
#pragma once

#include <cstdint>

#include "vm/arithmetic.h"
#include "vm/compact_expression.h"

namespace mireta::vm {

constexpr std::int64_t integer_binary(CompactCode code, std::int64_t a, std::int64_t b) {
  switch (code) {
    case CompactCode::kAdd:
      return wrap_add(a, b);
    case CompactCode::kSubtract:
      return wrap_sub(a, b);
    case CompactCode::kMultiply:
      return wrap_mul(a, b);
    case CompactCode::kDivide:
      return b == 0 ? 0 : wrap_div(a, b);
    case CompactCode::kRemainder:
      return b == 0 ? 0 : wrap_rem(a, b);
    case CompactCode::kEqual:
      return a == b ? 1 : 0;
    case CompactCode::kNotEqual:
      return a != b ? 1 : 0;
    case CompactCode::kGreater:
      return a > b ? 1 : 0;
    case CompactCode::kLess:
      return a < b ? 1 : 0;
    case CompactCode::kGreaterEqual:
      return a >= b ? 1 : 0;
    case CompactCode::kLessEqual:
      return a <= b ? 1 : 0;
    case CompactCode::kBitAnd:
      return a & b;
    case CompactCode::kBitOr:
      return a | b;
    case CompactCode::kBitXor:
      return a ^ b;
    case CompactCode::kLogicalAnd:
      return a != 0 && b != 0 ? 1 : 0;
    case CompactCode::kLogicalOr:
      return a != 0 || b != 0 ? 1 : 0;
    default:
      return a;
  }
}

// Real arithmetic: the remainder and the bitwise operations drop the right
// operand; the relational operations are the IEEE forms of the byte
// evaluator (NaN compares unequal, and not-less for `<` and `S`).
constexpr double real_binary(CompactCode code, double a, double b) {
  switch (code) {
    case CompactCode::kAdd:
      return a + b;
    case CompactCode::kSubtract:
      return a - b;
    case CompactCode::kMultiply:
      return a * b;
    case CompactCode::kDivide:
      return b == 0.0 ? 0.0 : a / b;
    case CompactCode::kEqual:
      return !(a < b || a > b) ? 1.0 : 0.0;
    case CompactCode::kNotEqual:
      return (a < b || a > b) ? 1.0 : 0.0;
    case CompactCode::kGreater:
      return a > b ? 1.0 : 0.0;
    case CompactCode::kLess:
      return !(a >= b) ? 1.0 : 0.0;
    case CompactCode::kGreaterEqual:
      return a >= b ? 1.0 : 0.0;
    case CompactCode::kLessEqual:
      return !(a > b) ? 1.0 : 0.0;
    case CompactCode::kLogicalAnd:
      return a != 0.0 && b != 0.0 ? 1.0 : 0.0;
    case CompactCode::kLogicalOr:
      return a != 0.0 || b != 0.0 ? 1.0 : 0.0;
    default:
      return a;  // remainder and the bitwise operations
  }
}

}  // namespace mireta::vm
