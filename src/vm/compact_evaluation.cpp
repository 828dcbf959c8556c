// Running an expression's compact form. The decoder fixed the stack depth, so
// the loop does no bounds checks; it reads variables as the byte form does
// and gives up (before any message) wherever only the bytes can say what
// happens.
#include "vm/compact_operators.h"
#include "vm/evaluator.h"

namespace mireta::vm {
namespace {

// An untagged stack cell. Each op code decides whether i or r is read, so this relies on the
// decoder having typed every op.
union Cell {
  std::int64_t i;
  double r;
};

constexpr std::uint8_t code_of(CompactCode c) {
  return static_cast<std::uint8_t>(c);
}

// Uses the low 32 bits of e. An index with the top bit set, or one at or past element_count, is
// out of range and reads as 0: e = 2^32 + 1 is read as index 1.
bool in_elements(const Variable& var, std::uint64_t e) {
  const auto index = static_cast<std::uint32_t>(e);
  return (index & 0x80000000u) == 0 && index < static_cast<std::uint64_t>(var.element_count);
}

}  // namespace

// Runs the ops on a local stack whose depth the decoder fixed. top always points one past the last
// entry. Each variable access records its variable and element in last_. Returning false gives up
// before the result is stored, and before last_compact_ is set.
bool Evaluator::run_compact(std::span<const CompactOp> ops, bool real_arithmetic) {
  reset_for_run(real_arithmetic);
  Cell stack[kCompactStackSize];
  Cell* top = stack;  // one past the top entry
  // Reads a script variable of integer type directly, with out-of-range elements reading as 0. A
  // text variable makes the run give up. Other types, and variables numbered below
  // kFirstScriptVariable, go through get_integer.
  const auto integer_value = [this](std::uint32_t v, std::uint64_t e, std::int64_t& out) {
    if (v >= kFirstScriptVariable) {
      const Variable& var = variables_[v];
      if (var.value_type == static_cast<std::uint8_t>(ValueType::kInteger)) {
        out = in_elements(var, e) ? var.integers[static_cast<std::uint32_t>(e)] : 0;
        return true;
      }
      if (var.value_type == static_cast<std::uint8_t>(ValueType::kText)) return false;
    }
    out = variables_.get_integer(v, e);
    return true;
  };
  // The real counterpart of integer_value, with the same rules: direct read for a real script
  // variable, giving up on text, and get_real for everything else.
  const auto real_value = [this](std::uint32_t v, std::uint64_t e, double& out) {
    if (v >= kFirstScriptVariable) {
      const Variable& var = variables_[v];
      if (var.value_type == static_cast<std::uint8_t>(ValueType::kReal)) {
        out = in_elements(var, e) ? var.reals[static_cast<std::uint32_t>(e)] : 0.0;
        return true;
      }
      if (var.value_type == static_cast<std::uint8_t>(ValueType::kText)) return false;
    }
    out = variables_.get_real(v, e);
    return true;
  };

  for (const CompactOp& op : ops) {
    switch (op.code) {
      case code_of(CompactCode::kPushInteger):
        (top++)->i = op.imm.i;
        break;
      case code_of(CompactCode::kPushReal):
        (top++)->r = op.imm.r;
        break;
      case code_of(CompactCode::kLoadInteger):
        last_.variable = op.variable;
        last_.element = 0;
        // Existence is checked before reading. On failure the run gives up without incrementing
        // top.
        if (!variables_.exists(op.variable) || !integer_value(op.variable, 0, top->i)) return false;
        ++top;
        break;
      case code_of(CompactCode::kLoadReal):
        last_.variable = op.variable;
        last_.element = 0;
        if (!variables_.exists(op.variable) || !real_value(op.variable, 0, top->r)) return false;
        ++top;
        break;
      case code_of(CompactCode::kSystemInteger):
        last_.variable = op.variable;
        last_.element = 0;
        (top++)->i = op.flag != 0 ? variables_.system_integer(op.variable, 0)
                                  : variables_.get_integer(op.variable, 0);
        break;
      case code_of(CompactCode::kSystemReal):
        last_.variable = op.variable;
        last_.element = 0;
        (top++)->r = variables_.get_real(op.variable, 0);
        break;
      case code_of(CompactCode::kReferenceInteger):
      case code_of(CompactCode::kReferenceReal): {
        last_.variable = op.variable;
        last_.element = 0;
        // Only script variables are checked for existence. A lower-numbered reference is pushed
        // without the check.
        if (op.variable >= kFirstScriptVariable && !variables_.exists(op.variable)) return false;
        // A reference holds the variable number in its high 32 bits and the element in the low 32.
        // Here the element is 0; element references below add it, so variable 5, element 3 becomes
        // 21474836483.
        const auto ref = static_cast<std::int64_t>(std::uint64_t{op.variable} << 32);
        if (op.code == code_of(CompactCode::kReferenceInteger))
          (top++)->i = ref;
        else
          (top++)->r = static_cast<double>(ref);
        break;
      }
      case code_of(CompactCode::kWholeInteger):
      case code_of(CompactCode::kWholeReal):
        last_.variable = op.variable;
        last_.element = 0;
        // A whole-variable operand marks last_.whole and pushes 0 as its value.
        last_.whole = true;
        if (op.code == code_of(CompactCode::kWholeInteger))
          (top++)->i = 0;
        else
          (top++)->r = 0.0;
        break;
      case code_of(CompactCode::kOpenIndex):
        (top++)->i = 0;  // never read: operations inside the list stay above it
        break;
      // The count index cells sit just above the OpenIndex placeholder. The first kMaxIndices of
      // them are copied into index_values_ and the rest of that array is zeroed, while
      // index_count_ keeps the full count. top drops back to the placeholder, whose cell then
      // receives the element's value, so the whole list collapses to one entry.
      case code_of(CompactCode::kElementInteger):
      case code_of(CompactCode::kElementReal): {
        const std::size_t count = op.count;
        const Cell* first = top - count;
        std::array<std::int64_t, kMaxIndices>& values = index_values_;
        const std::size_t used = std::min(count, kMaxIndices);
        for (std::size_t i = 0; i < used; ++i) values[i] = first[i].i;
        for (std::size_t i = used; i < kMaxIndices; ++i) values[i] = 0;
        index_count_ = count;
        top = top - count - 1;  // back to the list's placeholder
        const std::uint32_t v = op.variable;
        last_.variable = v;
        if (v >= kFirstScriptVariable && !variables_.exists(v)) return false;
        std::uint64_t element = 0;
        if (v < variables_.table().size()) {
          const Variable& var = variables_[v];
          std::uint64_t weight = 1;
          // Flattens the indices row-major, with the last dimension changing fastest. With
          // dimensions {3,4} and indices {2,1}: k=1 adds 1 and sets the weight to 4, then k=0 adds
          // 2*4, giving element 9. Missing indices count as 0.
          for (std::size_t k = var.dimension_count; k-- > 0;) {
            const auto index = k < used ? static_cast<std::uint32_t>(values[k]) : 0u;
            if (index >= var.dimensions[k]) return false;  // 107010 comes from the bytes
            element += index * weight;
            weight *= var.dimensions[k];
          }
        } else if (used > 0) {
          // A variable past the table takes its first index as the element, with no dimension
          // check.
          element = static_cast<std::uint32_t>(values[0]);
        }
        last_.element = element;
        const bool real = op.code == code_of(CompactCode::kElementReal);
        // The flag selects a system integer read, a reference (variable << 32 plus element), or an
        // ordinary typed load.
        if (op.flag == kElementSystemInteger) {
          top->i = variables_.system_integer(v, element);
        } else if (op.flag == kElementReference) {
          const auto ref = static_cast<std::int64_t>((std::uint64_t{v} << 32) + element);
          if (real)
            top->r = static_cast<double>(ref);
          else
            top->i = ref;
        } else if (real ? !real_value(v, element, top->r) : !integer_value(v, element, top->i)) {
          return false;
        }
        ++top;
        break;
      }
      case code_of(CompactCode::kNegateInteger):
        top[-1].i = wrap_neg(top[-1].i);
        break;
      case code_of(CompactCode::kNegateReal):
        top[-1].r = -top[-1].r;
        break;

// Each operator gets four cases, whose labels come from adding kRealForm and/or kImmediateForm to
// the operator's offset from kFirstBinary. The stack forms pop the right operand and combine it
// into the new top. The immediate forms take the right operand from op.imm and replace the top in
// place.
#define MIRETA_COMPACT_BINARY(NAME)                                                             \
  case kFirstBinary + (code_of(CompactCode::NAME) - kFirstBinary):                              \
    --top;                                                                                      \
    top[-1].i = integer_binary(CompactCode::NAME, top[-1].i, top[0].i);                         \
    break;                                                                                      \
  case kFirstBinary + kRealForm + (code_of(CompactCode::NAME) - kFirstBinary):                  \
    --top;                                                                                      \
    top[-1].r = real_binary(CompactCode::NAME, top[-1].r, top[0].r);                            \
    break;                                                                                      \
  case kFirstBinary + kImmediateForm + (code_of(CompactCode::NAME) - kFirstBinary):             \
    top[-1].i = integer_binary(CompactCode::NAME, top[-1].i, op.imm.i);                         \
    break;                                                                                      \
  case kFirstBinary + kImmediateForm + kRealForm + (code_of(CompactCode::NAME) - kFirstBinary): \
    top[-1].r = real_binary(CompactCode::NAME, top[-1].r, op.imm.r);                            \
    break;

        MIRETA_COMPACT_BINARY(kAdd)
        MIRETA_COMPACT_BINARY(kSubtract)
        MIRETA_COMPACT_BINARY(kMultiply)
        MIRETA_COMPACT_BINARY(kDivide)
        MIRETA_COMPACT_BINARY(kRemainder)
        MIRETA_COMPACT_BINARY(kEqual)
        MIRETA_COMPACT_BINARY(kNotEqual)
        MIRETA_COMPACT_BINARY(kGreater)
        MIRETA_COMPACT_BINARY(kLess)
        MIRETA_COMPACT_BINARY(kGreaterEqual)
        MIRETA_COMPACT_BINARY(kLessEqual)
        MIRETA_COMPACT_BINARY(kBitAnd)
        MIRETA_COMPACT_BINARY(kBitOr)
        MIRETA_COMPACT_BINARY(kBitXor)
        MIRETA_COMPACT_BINARY(kLogicalAnd)
        MIRETA_COMPACT_BINARY(kLogicalOr)
#undef MIRETA_COMPACT_BINARY

      default:
        // An op code with no case makes the run give up.
        return false;
    }
  }
  // The result is the bottom cell, the single entry left by a balanced expression. It is stored as
  // a real or an integer to match real_arithmetic. An empty stack stores nothing.
  if (top != stack) {
    if (real_arithmetic)
      reals_[0] = stack[0].r;
    else
      ints_[0] = stack[0].i;
  }
  last_compact_ = true;
  return true;
}

}  // namespace mireta::vm
