/*
 * Applies parsed declarations to the variable table and assigns whole variables.
 * apply_declarations filters records by scope and checks the variable number, then apply_one
 * copies kind, value type and shape before a set_whole_ function fills every element with the
 * initial value. Each set_whole_ function validates the shape through element_count_of before it
 * replaces value type, element count and storage.
 */
#include "vm/variables.h"

#include "base/message_numbers.h"
#include "vm/load_messages.h"

namespace mireta::vm {
namespace {

bool matches(const VariableDeclaration& decl, DeclarationFilter filter) {
  switch (static_cast<DeclarationScope>(decl.scope)) {
    case DeclarationScope::kGlobal:
    case DeclarationScope::kSystem:
      // Scopes 1 and 3 both follow global_scopes; scope 2 needs the filter's script to equal the
      // record's, and any other scope never matches.
      return filter.global_scopes;
    case DeclarationScope::kScriptLocal:
      return filter.script && *filter.script == decl.script_number;
  }
  return false;
}

bool apply_one(Variable& var, const VariableDeclaration& decl, const TextEvaluator& evaluate_text,
               Messages& messages) {
  var.kind = decl.kind;
  var.value_type = decl.value_type;
  var.dimension_count = static_cast<std::uint8_t>(decl.dimensions.size());
  // Clearing first keeps unused dimension slots at 0; the copy assumes no more sizes than the
  // eight slots.
  var.dimensions.fill(0);
  std::copy(decl.dimensions.begin(), decl.dimensions.end(), var.dimensions.begin());
  switch (static_cast<ValueType>(decl.value_type)) {
    case ValueType::kInteger:
      return set_whole_integer(var, decl.integer, messages);
    case ValueType::kReal:
      return set_whole_real(var, decl.real, messages);
    case ValueType::kText:
      // A text expression that yields nothing sets every element to empty text.
      return set_whole_text(var, evaluate_text(decl.text_expression).value_or(std::string()),
                            messages);
    default:
      return true;
  }
}

}  // namespace

std::optional<std::int64_t> element_count_of(const Variable& var, Messages& messages) {
  std::int64_t count = 1;
  for (std::uint8_t d = 0; d < var.dimension_count && d < var.dimensions.size(); ++d) {
    // Sizes are read as signed 32-bit, so a size of 2^31 or more is negative and rejected like 0.
    const auto size = static_cast<std::int32_t>(var.dimensions[d]);
    if (size <= 0) {
      messages.show_message(msg::kNoElements, true);
      return std::nullopt;
    }
    count *= size;
    // Checked after each product, so the count cannot overflow: [3,4] gives 12, [2000,3000] fails
    // at 6,000,000, and no dimensions gives 1.
    if (count > kMaxElementCount) {
      messages.show_message_args(msg::kTooManyElements, true,
                                 static_cast<std::int32_t>(kMaxElementCount));
      return std::nullopt;
    }
  }
  return count;
}

bool set_whole_integer(Variable& var, std::int64_t value, Messages& messages) {
  auto count = element_count_of(var, messages);
  if (!count) return false;
  var.value_type = static_cast<std::uint8_t>(ValueType::kInteger);
  var.element_count = *count;
  var.integers.assign(static_cast<std::size_t>(*count), value);
  return true;
}

bool set_whole_real(Variable& var, double value, Messages& messages) {
  auto count = element_count_of(var, messages);
  if (!count) return false;
  var.value_type = static_cast<std::uint8_t>(ValueType::kReal);
  var.element_count = *count;
  var.reals.assign(static_cast<std::size_t>(*count), value);
  return true;
}

bool set_whole_text(Variable& var, std::string_view text, Messages& messages) {
  auto count = element_count_of(var, messages);
  if (!count) return false;
  var.value_type = static_cast<std::uint8_t>(ValueType::kText);
  var.element_count = *count;
  var.texts.assign(static_cast<std::size_t>(*count), std::string(text));
  return true;
}

bool apply_declarations(VariableTable& table, std::span<const VariableDeclaration> decls,
                        DeclarationFilter filter, const TextEvaluator& evaluate_text,
                        Messages& messages) {
  for (const VariableDeclaration& decl : decls) {
    if (!matches(decl, filter)) continue;
    // Earlier records stay applied when a later one fails, and a later record for the same
    // variable overwrites an earlier one.
    if (decl.variable >= table.size()) {
      messages.show_message(msg::kVariableNumberOutOfRange, true);
      return false;
    }
    if (!apply_one(table[decl.variable], decl, evaluate_text, messages)) return false;
  }
  return true;
}

}  // namespace mireta::vm
