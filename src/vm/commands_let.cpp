// LET: assignment to whole variables, elements and system variables.
#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "vm/assignment_operators.h"
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// Byte limit for the display and menu base paths; set_base_path never splits a character to meet
// it.
constexpr std::size_t kMaxBasePath = 255;

// One LET's decoded target and value; op is the assignment operator taken from the target
// argument's aux byte.
struct LetContext {
  Interpreter& in;
  VariableReference target;
  std::uint8_t op;
  ExpressionBytes value;
  std::uint8_t kind;
  CompactSite site;

  Evaluator& ev() { return in.evaluator(); }
  VariableStore& vars() { return in.variables(); }
  Step fail(std::uint32_t number) {
    in.messages().show_message_at(number, true);
    return Step::kError;
  }
  Step done() { return next_or_error(ev().succeeded()); }
  // The value as text (empty when it is a number).
  std::string& text_value() {
    // The result lives in the interpreter's shared scratch text, so the next user of that buffer
    // overwrites it; use it right after evaluation.
    std::string& buf = in.scratch_text();
    buf.clear();
    ev().text(value, kind, buf);
    return buf;
  }
};

Step let_whole(LetContext& c) {
  Variable& var = c.vars()[c.target.variable];
  Messages& m = c.in.messages();
  bool ok = true;
  switch (static_cast<ValueType>(var.value_type)) {
    case ValueType::kInteger: {
      const std::int64_t v = c.ev().integer(c.value, c.kind, c.site);
      if (!c.ev().succeeded()) return Step::kError;
      // A plain variable with no dimensions and one integer is written directly, bypassing
      // set_whole_integer.
      if (var.dimension_count == 0 && var.integers.size() == 1) {
        var.integers[0] = v;  // a plain variable: what the whole assignment would store
        var.element_count = 1;
        return Step::kNext;
      }
      ok = set_whole_integer(var, v, m);
      break;
    }
    case ValueType::kReal: {
      const double v = c.ev().real(c.value, c.kind, c.site);
      if (!c.ev().succeeded()) return Step::kError;
      ok = set_whole_real(var, v, m);
      break;
    }
    case ValueType::kText: {
      const std::string& v = c.text_value();
      if (!c.ev().succeeded()) return Step::kError;
      ok = set_whole_text(var, v, m);
      break;
    }
    default:
      return c.fail(msg::kWrongValueType);
  }
  return next_or_error(ok);
}

Step let_element(LetContext& c) {
  const std::uint32_t v = c.target.variable;
  // Only the low 32 bits of the element serve as the index.
  const std::uint64_t e = static_cast<std::uint32_t>(c.target.element);
  switch (c.vars().value_type(v)) {
    case ValueType::kInteger: {
      const std::int64_t value = c.ev().integer(c.value, c.kind, c.site);
      if (!c.ev().succeeded()) return Step::kError;
      Variable& var = c.vars()[v];
      const auto index = static_cast<std::uint32_t>(e);
      // An index with the top bit set, or one past element_count, leaves the variable unchanged,
      // and the command still continues.
      if ((index & 0x80000000u) == 0 && index < static_cast<std::uint64_t>(var.element_count))
        var.integers[index] = apply_integer_operator(c.op, var.integers[index], value);
      return Step::kNext;
    }
    case ValueType::kReal: {
      const double value = c.ev().always_real(c.value, c.site);
      if (!c.ev().succeeded()) return Step::kError;
      const double next = apply_real_operator(c.op, c.vars().get_real(v, e), value);
      return next_or_error(c.vars().set_real(v, e, next));
    }
    case ValueType::kText: {
      // Texts accept only operator 0 (assign) or 1 (append); any other operator gives a type
      // error.
      if (c.op > 1) return c.fail(msg::kWrongValueType);
      std::string& text = c.text_value();
      if (!c.ev().succeeded()) return Step::kError;
      if (c.op == 1) {
        std::string current;
        current.assign(c.vars().get_text(v, e, current));
        // Append builds the current text followed by the new one; a total above kMaxTextBytes is
        // refused before anything is written.
        if (current.size() + text.size() > kMaxTextBytes) return c.fail(msg::kOutOfMemory);
        text.insert(0, current);
      }
      return next_or_error(c.vars().set_text(v, e, text));
    }
    default:
      return c.fail(msg::kWrongValueType);
  }
}

// The variable and element a reference names, or nullopt when it names no
// script variable (the write is then skipped).
std::optional<std::pair<std::uint32_t, std::uint64_t>> referenced(LetContext& c) {
  // The element carries the indirect target: the upper 32 bits are the variable and the lower 32
  // bits the element, so (300 << 32) | 2 names element 2 of variable 300.
  const auto var = static_cast<std::uint32_t>(c.target.element >> 32);
  if (var < kFirstScriptVariable || !c.vars().exists(var)) return std::nullopt;
  return std::make_pair(var,
                        static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.target.element)));
}

Step let_system_integer(LetContext& c) {
  const std::int64_t value = c.ev().integer(c.value, c.kind, c.site);
  if (!c.ev().succeeded()) return Step::kError;
  const std::uint32_t v = c.target.variable;
  const std::uint64_t e = c.target.element;
  EngineSettings& s = c.in.settings();
  TaskRecord& t = c.in.task();
  if (v == 15) {
    s.drop_count = static_cast<std::uint32_t>(value);
  } else if (v == 50) {
    auto ref = referenced(c);
    if (!ref) return Step::kNext;
    // The indirect target must be an integer variable, and the operator applies to its current
    // value.
    if (c.vars().value_type(ref->first) != ValueType::kInteger)
      return c.fail(msg::kIndirectTypeMismatch);
    const std::int64_t next =
        apply_integer_operator(c.op, c.vars().get_integer(ref->first, ref->second), value);
    return next_or_error(c.vars().set_integer(ref->first, ref->second, next));
  } else if (v == 53) {
    auto& params = t.frame(t.call_depth).integer_parameters;
    // Only parameters within the current frame's count and the array size change; other indexes
    // are ignored.
    if (e < params.count && e < kCallValues)
      params.values[e] = apply_integer_operator(c.op, params.values[e], value);
  } else if (v >= 117 && v <= 120) {
    // Numbers 117 to 120 map to window_events[0] through [3], keeping only the low 8 bits of the
    // value.
    s.window_events[v - 117] = static_cast<std::uint8_t>(value);
  } else if (v == 132) {
    s.menu_command_id = value;
  } else if (v >= 144 && v <= 414) {
    c.in.set_input_value(v, e, value);
  } else {
    // Any number not listed above is read-only.
    return c.fail(msg::kReadOnlyVariable);
  }
  return Step::kNext;
}

Step let_system_real(LetContext& c) {
  const double value = c.ev().real(c.value, c.kind, c.site);
  if (!c.ev().succeeded()) return Step::kError;
  const std::uint64_t e = c.target.element;
  // The indirect real is stored as given, without applying the operator.
  if (c.target.variable == 51) {
    auto ref = referenced(c);
    if (!ref) return Step::kNext;
    if (c.vars().value_type(ref->first) != ValueType::kReal)
      return c.fail(msg::kIndirectTypeMismatch);
    return next_or_error(c.vars().set_real(ref->first, ref->second, value));
  }
  if (c.target.variable == 54) {
    TaskRecord& t = c.in.task();
    auto& params = t.frame(t.call_depth).real_parameters;
    // Operator 4 divides directly, operators below it go through apply_real_operator, and higher
    // ones leave the parameter unchanged.
    if (e < params.count && e < kCallValues && c.op <= 4)
      params.values[e] =
          c.op == 4 ? params.values[e] / value : apply_real_operator(c.op, params.values[e], value);
  }
  return Step::kNext;
}

void set_base_path(std::string& path, std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    // char_length gives the byte length of the character at end, so a two-byte character ending
    // past byte 255 is dropped whole: 254 bytes followed by one keeps 254.
    const std::size_t len = sjis::char_length(text, end);
    if (end + len > kMaxBasePath) break;
    end += len;
  }
  path.assign(text.substr(0, end));
}

Step let_system_text(LetContext& c) {
  const std::string& text = c.text_value();
  if (!c.ev().succeeded()) return Step::kError;
  EngineSettings& s = c.in.settings();
  switch (c.target.variable) {
    case 52: {
      auto ref = referenced(c);
      if (!ref) return Step::kNext;
      if (c.vars().value_type(ref->first) != ValueType::kText)
        return c.fail(msg::kIndirectTypeMismatch);
      return next_or_error(c.vars().set_text(ref->first, ref->second, text));
    }
    case 122:
    case 123:
      // When a message window exists, both texts go to it; otherwise they are kept in the
      // settings.
      if (MessageWindow* window = c.in.message_window(); window != nullptr) {
        window->set_system_text(c.target.variable, text);
      } else {
        (c.target.variable == 122 ? s.message_text : s.message_step) = text;
      }
      return Step::kNext;
    case 128:
      set_base_path(c.in.trees().display.base_path, text);
      return Step::kNext;
    case 131:
      set_base_path(c.in.trees().menu.base_path, text);
      return Step::kNext;
    default:
      return c.fail(msg::kReadOnlyVariable);
  }
}

// A target written as one plain variable operand needs no evaluation.
std::optional<VariableReference> plain_target(ExpressionBytes b) {
  // Only a six-byte expression of exactly this shape qualifies; the variable number is read
  // little-endian from bytes 4 and 5, and a leading 'v' marks a whole-variable target.
  if (b.size() != 6 || b[1] != 3 || b[2] != 0 || (b[0] != 'H' && b[0] != 'v')) return std::nullopt;
  return VariableReference{load_le16(b.data() + 4), 0, b[0] == 'v'};
}

}  // namespace

Step cmd_let(Interpreter& in) {
  const ArgumentRecord* target = in.argument(0);
  const ArgumentRecord* value = in.argument(1);
  if (target == nullptr || value == nullptr) return default_handler(in);
  auto target_bytes = in.expression(*target);
  auto value_bytes = in.expression(*value);
  if (!target_bytes || !value_bytes) return Step::kError;
  std::optional<VariableReference> plain = plain_target(*target_bytes);
  // Any other target is evaluated only to record the reference it names.
  if (!plain) {
    in.evaluator().integer(*target_bytes, target->evaluator_kind, in.compact_site(*target));
    if (!in.evaluator().succeeded()) return Step::kError;
    plain = in.evaluator().last_reference();
  }
  LetContext c{
      in, *plain, target->aux, *value_bytes, value->evaluator_kind, in.compact_site(*value)};
  if (c.target.variable >= kFirstScriptVariable) {
    if (!in.variables().exists(c.target.variable)) return c.fail(msg::kNoSuchVariable);
    return c.target.whole ? let_whole(c) : let_element(c);
  }
  // A whole-variable target naming a system variable is accepted and does nothing.
  if (c.target.whole) return Step::kNext;
  // Any type other than real or text is handled as an integer.
  switch (system_variable_type(c.target.variable)) {
    case ValueType::kReal:
      return let_system_real(c);
    case ValueType::kText:
      return let_system_text(c);
    default:
      return let_system_integer(c);
  }
}

}  // namespace mireta::vm
