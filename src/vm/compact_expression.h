// The compact form of an expression: its records decoded once into a list of
// operations whose arithmetic, operands and stack positions are fixed, so an
// evaluation runs without parsing. Only numeric expressions have a compact
// form; texts, load and declaration mode, indirect variables and malformed
// records always run from the bytes, which stay the source of truth.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mireta::vm {

enum class CompactCode : std::uint8_t {
  kPushInteger,  // imm.i
  kPushReal,     // imm.r
  kLoadInteger,  // value operand of a script variable, integer arithmetic
  kLoadReal,     // the same, real arithmetic
  kSystemInteger,
  kSystemReal,
  kReferenceInteger,  // reference operand (variable x 2^32)
  kReferenceReal,
  kWholeInteger,  // whole-variable operand
  kWholeReal,
  kOpenIndex,       // the placeholder of an index list
  kElementInteger,  // closes an index list of `count` indices
  kElementReal,
  kNegateInteger,
  kNegateReal,
  // Two-operand operations; each has a form whose right operand is imm.
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kRemainder,
  kEqual,
  kNotEqual,
  kGreater,
  kLess,
  kGreaterEqual,
  kLessEqual,
  kBitAnd,
  kBitOr,
  kBitXor,
  kLogicalAnd,
  kLogicalOr,
  kBinaryEnd,
};

inline constexpr std::uint8_t kFirstBinary = static_cast<std::uint8_t>(CompactCode::kAdd);
inline constexpr std::uint8_t kBinaryCount =
    static_cast<std::uint8_t>(CompactCode::kBinaryEnd) - kFirstBinary;

// The operation byte: binary operations add kRealForm for real arithmetic
// and kImmediateForm when the right operand is the op's constant.
inline constexpr std::uint8_t kRealForm = kBinaryCount;
inline constexpr std::uint8_t kImmediateForm = 2 * kBinaryCount;

// The flag of kElement*: the list gives a reference, or (integer arithmetic)
// it reads an integer system variable without the type and reference checks.
inline constexpr std::uint8_t kElementReference = 1;
inline constexpr std::uint8_t kElementSystemInteger = 2;

struct CompactOp {
  std::uint8_t code = 0;
  // kElement*: kElementReference or kElementSystemInteger; kSystemInteger: 1
  // for an integer system variable read without the type and reference checks.
  std::uint8_t flag = 0;
  std::uint16_t count = 0;  // kElement*: number of indices
  std::uint32_t variable = 0;
  union {
    std::int64_t i;
    double r;
  } imm{0};
};

// The deepest operand stack a compact form may use.
inline constexpr std::size_t kCompactStackSize = 64;

// Decodes `bytes` for the arithmetic given (real or integer) into `out`;
// false (out unspecified) when the expression has no compact form.
bool compile_compact(std::span<const std::uint8_t> bytes, bool real_arithmetic,
                     std::vector<CompactOp>& out);

// Where an argument's compact forms are, one per arithmetic; built the first
// time the argument is evaluated that way.
struct CompactForm {
  enum State : std::uint8_t { kUntried, kReady, kBytesOnly };
  std::uint32_t first = 0;
  std::uint16_t length = 0;
  State state = kUntried;
};

// The compact forms of one script's arguments, indexed like its argument
// records; the operations of all of them share one list.
struct CompactScript {
  std::vector<std::array<CompactForm, 2>> forms;
  std::vector<CompactOp> ops;
};

}  // namespace mireta::vm
