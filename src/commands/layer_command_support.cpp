/*
 * Helpers shared by the layer commands turn a script's layer name and optional number into a path
 * resolved against the display tree, find the node it names, and write command results into script
 * variables. layer_target comes first, and find_target then searches with the kind it decided;
 * find_leaf does both steps for a plain path. Integer keywords go through apply_operator, so an
 * operator code above 4 leaves the value unchanged, and the clamped overload bounds the result.
 * Result writes follow the target variable's type, so a real variable receives a number as a
 * double.
 */
#include "commands/layer_command_support.h"

#include <algorithm>
#include <limits>

#include "base/message_numbers.h"
#include "image/object_path.h"
#include "image/object_trees.h"
#include "vm/assignment_operators.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace {}            // namespace

std::optional<LayerTarget> layer_target(vm::Interpreter& in, std::size_t name_k,
                                        std::size_t number_k) {
  const vm::ValueSlots& s = in.slots();
  LayerTarget target;
  target.written = std::string(s.text(name_k));
  // Appends the number as a suffix, so name "bg" with number 3 becomes "bg.3".
  if (s.given(number_k)) target.written += "." + std::to_string(s.integer(number_k));
  const PathKind kind = resolve_path(target.resolved, target.written, in.trees().display.base_path,
                                     false, in.messages());
  if (kind == PathKind::kError) return std::nullopt;
  // A given number forces a leaf, even where the bare name resolves to a layer set.
  target.is_group = kind == PathKind::kGroup && !s.given(number_k);
  return target;
}

ObjectNode* find_target(vm::Interpreter& in, const LayerTarget& target) {
  return find_node(in.trees().display.top, target.resolved,
                   target.is_group ? NodeKind::kGroup : NodeKind::kLeaf, in.messages());
}

ObjectNode* find_leaf(vm::Interpreter& in, std::string_view path, bool& failed) {
  std::string resolved;
  failed = resolve_path(resolved, path, in.trees().display.base_path, false, in.messages()) ==
           PathKind::kError;
  if (failed) return nullptr;
  ObjectNode* node = find_node(in.trees().display.top, resolved, NodeKind::kLeaf, in.messages());
  // Null with failed left false only means the leaf is absent; failed also becomes true when the
  // lookup set the quit flag.
  failed = node == nullptr && in.quitting();
  return node;
}

std::int64_t apply_operator(std::uint8_t op, std::int64_t current, std::int64_t value) {
  // Codes 0 to 4 go to the interpreter's integer operators; any higher code returns current
  // unchanged.
  return op <= 4 ? vm::apply_integer_operator(op, current, value) : current;
}

std::int64_t operated(const vm::ValueSlots& s, std::size_t k, std::int64_t current) {
  return apply_operator(s.op(k), current, s.integer(k));
}

std::int64_t operated(const vm::ValueSlots& s, std::size_t k, std::int64_t current,
                      std::int64_t low, std::int64_t high) {
  // The operator runs on the full 64-bit values before clamping, so adding 10 to 250 with high 256
  // gives 256.
  return std::clamp(operated(s, k, current), low, high);
}

// Clamps rather than truncates, so 5000000000 becomes 2147483647.
std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool store_number(vm::Interpreter& in, std::size_t k, std::int64_t value) {
  const vm::VariableReference& r = in.slots().reference(k);
  vm::VariableStore& vars = in.variables();
  // A real variable takes the integer converted to double; any other type goes through
  // set_integer.
  if (vars.value_type(r.variable) == vm::ValueType::kReal)
    return vars.set_real(r.variable, r.element, static_cast<double>(value));
  return vars.set_integer(r.variable, r.element, value);
}

bool store_text(vm::Interpreter& in, std::size_t k, std::string_view text) {
  const vm::VariableReference& r = in.slots().reference(k);
  return in.variables().set_text(r.variable, r.element, text);
}

bool clear_result(vm::Interpreter& in, std::size_t k) {
  const vm::VariableReference& r = in.slots().reference(k);
  // Only a text variable is cleared to ""; numeric variables get 0, and a real one gets 0.0
  // through store_number.
  if (in.variables().value_type(r.variable) == vm::ValueType::kText) return store_text(in, k, "");
  return store_number(in, k, 0);
}

std::string_view keyword_name(vm::Interpreter& in, std::uint8_t slot, std::size_t k) {
  const auto& arguments = in.program().commands().slots[slot].arguments;
  // An index past the slot's argument list yields an empty view instead of reading out of range.
  return k < arguments.size() ? std::string_view(arguments[k].name) : std::string_view();
}

ImageCommandServices* services(vm::Interpreter& in) {
  // May return null, so every caller checks before using a service.
  return in.services().find<ImageCommandServices>();
}

void report_missing_layer(vm::Interpreter& in, std::uint8_t slot, std::string_view written) {
  in.messages().show_message_args_at(msg::kNoSuchLayer, true, in.command_name(slot), written);
}

}  // namespace mireta::commands
