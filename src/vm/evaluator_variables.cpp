// Variable operands of the evaluator: plain values, references, index lists
// and the whole-variable operand.
#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "vm/evaluator.h"

namespace mireta::vm {
namespace {

// Either of these two first bytes makes a variable or index-list record push a reference instead
// of the value.
bool is_reference_prefix(std::uint8_t prefix) {
  return prefix == 0x60 || prefix == 0x23;
}

// The variable number follows the prefix byte, read from bytes 1 and 2 of the three-byte record.
std::uint32_t variable_number(ExpressionBytes p) {
  return load_le16(p.data() + 1);
}

// For these variables, indirect_index treats the first index as a reference.
bool is_indirect(std::uint32_t v) {
  return v == 50 || v == 51 || v == 52 || v == 70;
}

}  // namespace

bool Evaluator::check_variable(std::uint32_t v) {
  // Numbers below kFirstScriptVariable pass unchecked; only script variables must exist in the
  // store.
  if (v >= kFirstScriptVariable && !variables_.exists(v)) return fail(msg::kNoSuchVariable);
  return true;
}

bool Evaluator::push_variable(std::uint32_t v, std::uint64_t e, bool reference) {
  if (reference) {
    // The reference packs v above bit 32 and adds e below it; for example, v 3 and e 5 give
    // 12884901893. It is always pushed as an integer, even in real arithmetic.
    const auto ref = static_cast<std::int64_t>((std::uint64_t{v} << 32) + e);
    return push_int(ref);
  }
  // This is a direct read for integer script variables. The low 32 bits of e must have their top
  // bit clear and be below element_count; anything else falls through to the store's typed
  // getters.
  if (v >= kFirstScriptVariable && !real_now()) {
    const Variable& var = variables_[v];
    const auto index = static_cast<std::uint32_t>(e);
    if (var.value_type == static_cast<std::uint8_t>(ValueType::kInteger) &&
        (index & 0x80000000u) == 0 && index < static_cast<std::uint64_t>(var.element_count))
      return push_number(var.integers[index], 0.0);
  }
  if (variables_.value_type(v) == ValueType::kText) {
    std::string* buffer = nullptr;
    if (!push_text_slot(buffer)) return false;
    buffer->assign(variables_.get_text(v, e, scratch_));
    return true;
  }
  // real_now is false inside an index list, so indices are read as integers even in a real
  // expression.
  if (real_now()) return push_number(0, variables_.get_real(v, e));
  return push_number(variables_.get_integer(v, e), 0.0);
}

bool Evaluator::op_variable(ExpressionBytes p) {
  if (p.size() != 3) return fail(msg::kUnknownOpcode);
  // Load mode rejects every variable operand: it sets load_error_ and stops the evaluation without
  // a message.
  if (load_mode_) {
    load_error_ = true;
    ok_ = false;
    return false;
  }
  const std::uint32_t v = variable_number(p);
  last_.variable = v;
  last_.element = 0;
  // last_ is updated first, so a declaration at depth 0 records its name without pushing anything
  // or checking that it exists.
  if (declaration_mode_ && index_depth_ == 0) return true;
  if (!check_variable(v)) return false;
  return push_variable(v, 0, is_reference_prefix(p[0]));
}

bool Evaluator::op_whole(ExpressionBytes p) {
  if (p.size() != 3) return fail(msg::kUnknownOpcode);
  if (load_mode_) {
    load_error_ = true;
    ok_ = false;
    return false;
  }
  // The variable is not checked for existence; a placeholder 0 keeps the stack balanced.
  last_.variable = variable_number(p);
  last_.element = 0;
  last_.whole = true;
  return push_int(0);
}

bool Evaluator::op_open_index(ExpressionBytes p) {
  if (p.size() != 3) return fail(msg::kUnknownOpcode);
  if (load_mode_) {
    load_error_ = true;
    ok_ = false;
    return false;
  }
  if (index_depth_ >= kMaxIndexDepth) return fail(msg::kUnknownOpcode);
  // The frame remembers the stack top where the placeholder 0 goes. The list's values are pushed
  // above it, and op_close_index reads them from there.
  index_frames_[index_depth_] = {top_, variable_number(p), is_reference_prefix(p[0])};
  if (!push_int(0)) return false;
  ++index_depth_;
  return true;
}

std::optional<std::uint64_t> Evaluator::flat_index(std::uint32_t v,
                                                   std::span<const std::int64_t> idx) {
  const Variable& var = variables_[v];
  std::uint64_t offset = 0, weight = 1;
  // Row-major order: the last dimension varies fastest, missing indices count as 0, and extra ones
  // are ignored. With dimensions {3,4} and indices {2,1}, k 1 gives offset 1 and weight 4, then k
  // 0 gives 1+2·4=9. The cast to 32 bits turns -1 into 4294967295, which fails the range check.
  for (std::size_t k = var.dimension_count; k-- > 0;) {
    const auto index = k < idx.size() ? static_cast<std::uint32_t>(idx[k]) : 0u;
    if (index >= var.dimensions[k]) {
      fail(msg::kIndexOutOfRange);
      return std::nullopt;
    }
    offset += index * weight;
    weight *= var.dimensions[k];
  }
  return offset;
}

// The element of an indirect variable: the first index is a reference.
std::optional<std::uint64_t> Evaluator::indirect_index(std::span<const std::int64_t> idx) {
  if (idx.empty()) {
    fail(msg::kWrongIndexCount);
    return std::nullopt;
  }
  const auto r = static_cast<std::uint64_t>(idx[0]);
  const auto target = static_cast<std::uint32_t>(r >> 32);
  // With a single index, or when the target is not an existing script variable, the reference is
  // the element as it stands.
  if (idx.size() == 1 || target < kFirstScriptVariable || !variables_.exists(target)) return r;
  const Variable& var = variables_[target];
  const auto low = static_cast<std::uint32_t>(r);
  // With two indices on a one-dimensional target whose low part already lies past the dimension,
  // the second index is added to the reference.
  if (idx.size() == 2 && var.dimension_count == 1 && low >= var.dimensions[0])
    return r + static_cast<std::uint64_t>(idx[1]);
  // Otherwise the indices after the first must match the target's dimension count, and their flat
  // offset replaces the low part.
  if (idx.size() - 1 != var.dimension_count) {
    fail(msg::kWrongIndexCount);
    return std::nullopt;
  }
  auto offset = flat_index(target, idx.subspan(1));
  if (!offset) return std::nullopt;
  return (std::uint64_t{target} << 32) + *offset;
}

bool Evaluator::op_close_index(ExpressionBytes) {
  if (index_depth_ == 0) return fail(msg::kUnknownOpcode);
  const IndexFrame frame = index_frames_[--index_depth_];
  // Operators inside the list may have consumed its placeholder: then it
  // has no index count to read.
  if (top_ < frame.start + 1) return fail(msg::kUnknownOpcode);
  std::array<std::int64_t, kMaxIndices> values{};
  // All values above the placeholder count toward index_count_, but only the first eight are kept
  // and used.
  const std::size_t count = top_ - frame.start - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (is_text(frame.start + 1 + i)) return fail(msg::kTextMixedWithNumber);
    if (i < kMaxIndices) values[i] = ints_[frame.start + 1 + i];
  }
  index_values_ = values;
  index_count_ = count;
  // This drops the placeholder and the indices, so the variable's value takes the placeholder's
  // place.
  top_ = frame.start;
  last_.variable = frame.variable;
  if (declaration_mode_ && index_depth_ == 0) return true;
  if (!check_variable(frame.variable)) return false;
  const std::span<const std::int64_t> idx(values.data(), std::min(count, kMaxIndices));
  std::optional<std::uint64_t> element;
  if (is_indirect(frame.variable))
    element = indirect_index(idx);
  else if (frame.variable < variables_.table().size())
    element = flat_index(frame.variable, idx);
  else
    element = idx.empty() ? 0 : static_cast<std::uint32_t>(idx[0]);
  if (!element) return false;
  last_.element = *element;
  return push_variable(frame.variable, *element, frame.reference);
}

}  // namespace mireta::vm
