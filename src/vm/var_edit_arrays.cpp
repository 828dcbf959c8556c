// VAR_EDIT on one-dimensional arrays (resize, insert, delete) and the reset
// of global variables to their declared values.
#include <algorithm>

#include "base/message_numbers.h"
#include "vm/assignment_operators.h"
#include "vm/var_edit.h"

namespace mireta::vm::var_edit {
namespace {

// "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"
constexpr std::string_view kResizeNotOneDimension =
    "\x94\x7A\x97\xF1\x83\x54\x83\x43\x83\x59\x82\xF0\x95\xCF\x8D\x58\x82\xB5\x82\xE6\x82\xA4\x82"
    "\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x82\xAA\x81\x41\x82\xB1\x82\xCC\x95\xCF\x90\x94\x82\xCD"
    "\x82\x50\x8E\x9F\x8C\xB3\x94\x7A\x97\xF1\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82"
    "\xF1\x81\x42";
// "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"
constexpr std::string_view kInsertNotOneDimension =
    "\x94\x7A\x97\xF1\x91\x7D\x93\xFC\x8F\x88\x97\x9D\x82\xF0\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD\x82\xAA\x81\x41\x82\xB1\x82\xCC\x95\xCF\x90\x94\x82\xCD\x82\x50"
    "\x8E\x9F\x8C\xB3\x94\x7A\x97\xF1\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "\x42";
// "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"
constexpr std::string_view kDeleteNotOneDimension =
    "\x94\x7A\x97\xF1\x8D\xED\x8F\x9C\x8F\x88\x97\x9D\x82\xF0\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD\x82\xAA\x81\x41\x82\xB1\x82\xCC\x95\xCF\x90\x94\x82\xCD\x82\x50"
    "\x8E\x9F\x8C\xB3\x94\x7A\x97\xF1\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "\x42";
// "変更後の配列サイズが不正です。"
constexpr std::string_view kBadNewSize =
    "\x95\xCF\x8D\x58\x8C\xE3\x82\xCC\x94\x7A\x97\xF1\x83\x54\x83\x43\x83\x59\x82\xAA\x95\x73\x90"
    "\xB3\x82\xC5\x82\xB7\x81\x42";

// Shows `text` in a message box with an empty title and returns kError, so each check can end with
// `return box(...)`.
Step box(Interpreter& in, std::string_view text) {
  in.messages().message_box("", text);
  return Step::kError;
}

// The variable when it is a one-dimensional array, else nullptr.
Variable* one_dimension(Interpreter& in, std::uint32_t v) {
  VariableStore& vars = in.variables();
  // exists only compares the number with the table size, so any table record with exactly one
  // dimension qualifies; a record with no dimensions or several gives nullptr.
  if (!vars.exists(v) || vars[v].dimension_count != 1) return nullptr;
  return &vars[v];
}

// Sizes take the assignment operators up to division; the others keep the size.
std::int64_t new_size(std::int64_t size, std::uint8_t op, std::int64_t value) {
  constexpr std::uint8_t kLastSizeOperator = 4;
  // With op 0-4 the integer operator combines the current size with the value; any higher op
  // returns the size itself, so resize stops at the `wanted == size` check.
  return op <= kLastSizeOperator ? apply_integer_operator(op, size, value) : size;
}

// Applies `f` to the variable's storage vector of its value type.
template <typename F>
void with_storage(Variable& var, F f) {
  switch (static_cast<ValueType>(var.value_type)) {
    case ValueType::kInteger:
      f(var.integers);
      break;
    case ValueType::kReal:
      f(var.reals);
      break;
    case ValueType::kText:
      f(var.texts);
      break;
    default:
      break;
  }
}

}  // namespace

Step resize(Interpreter& in, std::uint32_t v) {
  Variable* var = one_dimension(in, v);
  if (var == nullptr) return box(in, kResizeNotOneDimension);
  const ValueSlots& k = in.slots();
  const std::int64_t size = var->element_count;
  const std::int64_t wanted = new_size(size, k.op(kResize), k.integer(kResize));
  // Zero or negative results are rejected first, so no negative number reaches the size_t cast
  // below.
  if (wanted <= 0) return box(in, kBadNewSize);
  if (wanted > kMaxElementCount) {
    in.messages().show_message_args_at(msg::kTooManyElements, true,
                                       static_cast<std::int32_t>(kMaxElementCount));
    return Step::kError;
  }
  if (wanted == size) return Step::kNext;
  // Growing appends default elements (0, 0.0 or empty text) and shrinking drops the tail.
  // dimensions[0] and element_count change together because reads check indexes against
  // element_count.
  with_storage(*var, [wanted](auto& storage) { storage.resize(static_cast<std::size_t>(wanted)); });
  var->dimensions[0] = static_cast<std::uint32_t>(wanted);
  var->element_count = wanted;
  return Step::kNext;
}

Step insert(Interpreter& in, std::uint32_t v) {
  Variable* var = one_dimension(in, v);
  if (var == nullptr) return box(in, kInsertNotOneDimension);
  // An empty array (last = -1) has no position to insert at and returns kNext unchanged.
  const std::int64_t last = var->element_count - 1;
  if (last < 0) return Step::kNext;
  // The position is clamped into [0, last]: with 5 elements, -3 inserts at 0 and 9 at 4.
  const std::int64_t at = std::clamp<std::int64_t>(in.slots().integer(kInsert), 0, last);
  with_storage(*var, [at](auto& storage) {
    using Element = typename std::decay_t<decltype(storage)>::value_type;
    // The size stays fixed: elements from `at` shift up one, the old last element is lost, and the
    // freed slot gets its default. [1,2,3,4] with insert at 1 gives [1,0,2,3].
    std::move_backward(storage.begin() + at, storage.end() - 1, storage.end());
    storage[static_cast<std::size_t>(at)] = Element{};
  });
  return Step::kNext;
}

Step remove(Interpreter& in, std::uint32_t v) {
  Variable* var = one_dimension(in, v);
  if (var == nullptr) return box(in, kDeleteNotOneDimension);
  const std::int64_t last = var->element_count - 1;
  // The index passes through uint32, so -1 becomes 4294967295 and fails the `at > last` test; an
  // empty array also always stops here.
  const std::int64_t at = static_cast<std::uint32_t>(in.slots().integer(kDelete));
  if (at > last) return Step::kNext;
  with_storage(*var, [at](auto& storage) {
    using Element = typename std::decay_t<decltype(storage)>::value_type;
    // Later elements move down one and the last slot gets its default, keeping the size: [1,2,3,4]
    // with delete at 1 gives [1,3,4,0].
    std::move(storage.begin() + at + 1, storage.end(), storage.begin() + at);
    storage.back() = Element{};
  });
  return Step::kNext;
}

namespace {

// Whether a scope-1 record is re-applied under the masks of keywords 17-28.
bool selected(const ValueSlots& k, const VariableDeclaration& decl) {
  // Kinds outside 1-4 or value types outside 1-3 have no mask keyword, so such records are always
  // re-applied.
  if (decl.kind < 1 || decl.kind > 4 || decl.value_type < 1 || decl.value_type > 3) return true;
  // Keyword 17 + 4*(type-1) + (kind-1): a real (type 2) of kind 3 gives 17 + 4 + 2 = 23.
  const std::size_t keyword = kFirstMask + 4 * (decl.value_type - 1u) + (decl.kind - 1u);
  return k.given(keyword);
}

}  // namespace

Step reset_globals(Interpreter& in) {
  const ValueSlots& k = in.slots();
  const TextEvaluator evaluate = in.declaration_text_evaluator();
  for (const VariableDeclaration& decl : in.program().declarations()) {
    // Only scope 1 is reset here, although apply_declarations would also accept scope 3.
    if (decl.scope != static_cast<std::uint8_t>(DeclarationScope::kGlobal)) continue;
    if (!selected(k, decl)) continue;
    // Each record is applied alone, with global_scopes set so it passes the scope filter; the
    // first failure stops the loop and records already reset stay reset.
    if (!apply_declarations(in.variables().table(), std::span(&decl, 1), {.global_scopes = true},
                            evaluate, in.messages()))
      return Step::kError;
  }
  return Step::kNext;
}

}  // namespace mireta::vm::var_edit
