// INT_DECLARE, REAL_DECLARE and STR_DECLARE: dimensions and a first value.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// Reads the declared variable and its dimension list from the first argument
// and gives the variable those dimensions. nullptr after a message.
Variable* declared_variable(Interpreter& in) {
  if (!in.decode_arguments()) return nullptr;
  const ArgumentRecord* arg = in.argument(0);
  if (arg == nullptr) {
    in.messages().show_message_at(msg::kEmptyCommandSlot, true);
    return nullptr;
  }
  auto bytes = in.expression(*arg);
  if (!bytes) return nullptr;
  Evaluator& ev = in.evaluator();
  ev.set_declaration_mode(true);
  ev.integer(*bytes, 1);
  ev.set_declaration_mode(false);
  if (!ev.succeeded()) return nullptr;
  const std::uint32_t v = ev.last_reference().variable;
  if (v < kFirstScriptVariable || !in.variables().exists(v)) {
    in.messages().show_message_at(msg::kNoSuchVariable, true);
    return nullptr;
  }
  if (ev.index_count() > qbn::kMaxDimensions) {
    in.messages().show_message_at(msg::kWrongIndexCount, true);
    return nullptr;
  }
  Variable& var = in.variables()[v];
  var.dimension_count = static_cast<std::uint8_t>(ev.index_count());
  var.dimensions.fill(0);
  for (std::size_t i = 0; i < ev.index_count(); ++i)
    var.dimensions[i] = static_cast<std::uint32_t>(ev.index_values()[i]);
  return &var;
}

// The initial value's expression, when the command has a second argument.
std::optional<ExpressionBytes> initial_value(Interpreter& in, bool& failed) {
  const ArgumentRecord* arg = in.argument(1);
  if (arg == nullptr) return std::nullopt;
  auto bytes = in.expression(*arg);
  failed = !bytes;
  return bytes;
}

// Runs the declaration. When the new shape is refused (101100, 101110) the
// old storage and element count stay, so no index can reach past them.
template <typename Assign>
Step declare(Interpreter& in, Assign assign) {
  Variable* var = declared_variable(in);
  if (var == nullptr) return Step::kError;
  bool failed = false;
  auto value = initial_value(in, failed);
  if (failed) return Step::kError;
  const ArgumentRecord* arg = in.argument(1);
  const std::uint8_t kind = value && arg != nullptr ? arg->evaluator_kind : 1;
  return next_or_error(assign(*var, value, kind));
}

}  // namespace

Step cmd_int_declare(Interpreter& in) {
  return declare(in, [&in](Variable& var, auto value, std::uint8_t kind) {
    const std::int64_t v = value ? in.evaluator().integer(*value, kind) : 0;
    return in.evaluator().succeeded() && set_whole_integer(var, v, in.messages());
  });
}

Step cmd_real_declare(Interpreter& in) {
  return declare(in, [&in](Variable& var, auto value, std::uint8_t kind) {
    const double v = value ? in.evaluator().real(*value, kind) : 0.0;
    return in.evaluator().succeeded() && set_whole_real(var, v, in.messages());
  });
}

Step cmd_str_declare(Interpreter& in) {
  return declare(in, [&in](Variable& var, auto value, std::uint8_t) {
    std::string& text = in.scratch_text();
    text.clear();
    if (value) in.evaluator().text(*value, 3, text);
    return in.evaluator().succeeded() && set_whole_text(var, text, in.messages());
  });
}

}  // namespace mireta::vm
