/*
 * Reads and writes single elements of numbered variables, converting between the requested and the
 * stored value type. Numbers below 1000 are system variables: their type comes from
 * system_variable_type and their values from the SystemVariableSource set on the store, or 0 and
 * empty text when none is set, and they are never written. Numbers 50, 51, 52 and 70 instead read
 * the script element named by a reference packed into the element index. Out-of-range reads give 0
 * or empty text, out-of-range writes do nothing, and a write of the wrong type reports a message
 * and returns false.
 */
#include "vm/variable_access.h"

#include "base/message_numbers.h"
#include "vm/arithmetic.h"

namespace mireta::vm {

ValueType system_variable_type(std::uint32_t v) {
  // The listed numbers are real or text; every other number counts as integer.
  switch (v) {
    case 10:
    case 51:
    case 54:
    case 61:
    case 68:
      return ValueType::kReal;
    case 12:
    case 14:
    case 52:
    case 55:
    case 62:
    case 69:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
    case 122:
    case 123:
    case 125:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
      return ValueType::kText;
    default:
      return ValueType::kInteger;
  }
}

ValueType VariableStore::value_type(std::uint32_t v) const {
  if (v < kFirstScriptVariable) return system_variable_type(v);
  if (v >= table_.size()) return ValueType::kNone;
  return static_cast<ValueType>(table_[v].value_type);
}

bool VariableStore::in_range(std::uint32_t v, std::uint64_t e) const {
  if (v < kFirstScriptVariable || v >= table_.size()) return false;
  const auto index = static_cast<std::uint32_t>(e);
  // Only the low 32 bits of e are the index, and an index with its top bit set is rejected: e =
  // 2^32 + 2 gives index 2, while e = 0xFFFFFFFF fails.
  return (index & 0x80000000u) == 0 && index < static_cast<std::uint64_t>(table_[v].element_count);
}

std::optional<std::pair<std::uint32_t, std::uint64_t>> VariableStore::referenced(
    std::uint64_t e) const {
  // Example: 1000 x 2^32 + 3 names element 3 of variable 1000. Targets below 1000 are refused, so
  // the recursive reads through 50, 51 and 52 end after one step.
  const auto target = static_cast<std::uint32_t>(e >> 32);
  if (target < kFirstScriptVariable || target >= table_.size()) return std::nullopt;
  return std::make_pair(target, std::uint64_t{static_cast<std::uint32_t>(e)});
}

std::int64_t VariableStore::get_integer(std::uint32_t v, std::uint64_t e) {
  if (v == 50 || v == 70) {
    auto ref = referenced(e);
    if (!ref) return 0;
    // 70 gives the value type number of the referenced variable, not its value.
    if (v == 70) return static_cast<std::int64_t>(value_type(ref->first));
    return get_integer(ref->first, ref->second);
  }
  if (v < kFirstScriptVariable) {
    if (system_ == nullptr) return 0;
    switch (system_variable_type(v)) {
      case ValueType::kReal:
        return trunc_to_i64(system_->system_real(v, e));
      case ValueType::kText:
        return 0;
      default:
        return system_->system_integer(v, e);
    }
  }
  if (!in_range(v, e)) return 0;
  const Variable& var = table_[v];
  const auto i = static_cast<std::uint32_t>(e);
  if (var.value_type == static_cast<std::uint8_t>(ValueType::kInteger)) return var.integers[i];
  // Reals are narrowed with trunc_to_i64; text elements give 0.
  if (var.value_type == static_cast<std::uint8_t>(ValueType::kReal))
    return trunc_to_i64(var.reals[i]);
  return 0;
}

double VariableStore::get_real(std::uint32_t v, std::uint64_t e) {
  if (v == 51) {
    auto ref = referenced(e);
    return ref ? get_real(ref->first, ref->second) : 0.0;
  }
  if (v < kFirstScriptVariable) {
    if (system_ == nullptr) return 0.0;
    switch (system_variable_type(v)) {
      case ValueType::kReal:
        return system_->system_real(v, e);
      case ValueType::kText:
        return 0.0;
      default:
        return static_cast<double>(system_->system_integer(v, e));
    }
  }
  if (!in_range(v, e)) return 0.0;
  const Variable& var = table_[v];
  const auto i = static_cast<std::uint32_t>(e);
  if (var.value_type == static_cast<std::uint8_t>(ValueType::kInteger))
    return static_cast<double>(var.integers[i]);
  if (var.value_type == static_cast<std::uint8_t>(ValueType::kReal)) return var.reals[i];
  return 0.0;
}

std::string_view VariableStore::get_text(std::uint32_t v, std::uint64_t e, std::string& scratch) {
  if (v == 52) {
    auto ref = referenced(e);
    return ref ? get_text(ref->first, ref->second, scratch) : std::string_view();
  }
  if (v < kFirstScriptVariable) {
    scratch.clear();
    if (system_ != nullptr && system_variable_type(v) == ValueType::kText)
      system_->system_text(v, e, scratch);
    // The view points into `scratch`, so the caller must keep it unchanged while using the result;
    // a non-text system variable gives empty text.
    return scratch;
  }
  if (!in_range(v, e)) return {};
  const Variable& var = table_[v];
  if (var.value_type != static_cast<std::uint8_t>(ValueType::kText)) return {};
  // Script text is viewed in place and stays valid only until that element is written.
  return var.texts[static_cast<std::uint32_t>(e)];
}

bool VariableStore::set_integer(std::uint32_t v, std::uint64_t e, std::int64_t value) {
  // Out-of-range writes, including every write to a system variable, return true without effect.
  if (!in_range(v, e)) return true;
  Variable& var = table_[v];
  const auto i = static_cast<std::uint32_t>(e);
  switch (static_cast<ValueType>(var.value_type)) {
    case ValueType::kInteger:
      var.integers[i] = value;
      return true;
    case ValueType::kReal:
      var.reals[i] = static_cast<double>(value);
      return true;
    case ValueType::kText:
      messages_.show_message_at(msg::kWrongValueType, true);
      return false;
    default:
      return true;
  }
}

bool VariableStore::set_real(std::uint32_t v, std::uint64_t e, double value) {
  if (!in_range(v, e)) return true;
  Variable& var = table_[v];
  const auto i = static_cast<std::uint32_t>(e);
  switch (static_cast<ValueType>(var.value_type)) {
    case ValueType::kInteger:
      var.integers[i] = trunc_to_i64(value);
      return true;
    case ValueType::kReal:
      var.reals[i] = value;
      return true;
    case ValueType::kText:
      messages_.show_message_at(msg::kWrongValueType, true);
      return false;
    default:
      return true;
  }
}

bool VariableStore::set_text(std::uint32_t v, std::uint64_t e, std::string_view text) {
  if (!in_range(v, e)) return true;
  Variable& var = table_[v];
  if (var.value_type != static_cast<std::uint8_t>(ValueType::kText)) {
    messages_.show_message_at(msg::kWrongValueType, true);
    return false;
  }
  // The limit is checked before assigning, so an overlong text leaves the element unchanged.
  if (text.size() > kMaxTextBytes) {
    messages_.show_message_at(msg::kOutOfMemory, true);
    return false;
  }
  var.texts[static_cast<std::uint32_t>(e)].assign(text);  // the buffer only grows
  return true;
}

}  // namespace mireta::vm
