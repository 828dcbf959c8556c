/*
 * Turns one compiled script back into source lines. ScriptPrinter walks the commands in order and
 * has SourceWriter put each command on its recorded source line, with the labels that point at it
 * just above and block bodies indented. Each command is first tried as an assignment, declaration
 * or quoted message text, then as the generic keyword form. A form is used only when every
 * recorded field equals what the builder would derive by default. If neither form fits, a comment
 * line stands in for the command. Default evaluator kinds depend on which variables are real,
 * taken from the input's scope.
 */
#include "build/dump_script.h"

#include <algorithm>
#include <optional>

#include "build/dump_support.h"
#include "build/expression_parser.h"
#include "build/expression_printer.h"
#include "build/statement_parser.h"
#include "platform/encoding.h"

namespace mireta::build {
namespace {

using vm::ArgumentRecord;
using vm::CommandRecord;

// Use once: run() moves the written text out of w_ and leaves depth_ changed, so dump_script
// builds a fresh printer for each call.
class ScriptPrinter {
 public:
  explicit ScriptPrinter(const ScriptDumpInput& in) : in_(in), s_(*in.script) {}

  // Declaration lines come first. Then each command is written at its source line, with its labels
  // before it.
  std::string run() {
    for (const std::string& d : in_.declarations) w_.line(d);
    for (std::uint32_t i = 0; i < s_.commands.size(); ++i) {
      std::vector<std::string> labels = labels_at(i);
      const bool merged = merges_into_else_if(i);
      // A merged pair prints the ELSE_IF's text at the ELSE's index and line; the ++i below then
      // skips the ELSE_IF.
      const std::uint32_t shown = merged ? i + 1 : i;
      w_.at(s_.commands[i].line, labels, indented(shown, command_text(shown)));
      if (merged) ++i;
    }
    // Labels whose command index equals the command count point past the last command and are
    // written after everything else.
    std::vector<std::string> tail = labels_at(static_cast<std::uint32_t>(s_.commands.size()));
    for (const std::string& l : tail) w_.line(l);
    return w_.take();
  }

 private:
  // Block bodies are indented two spaces a level (the builder ignores it).
  std::string indented(std::uint32_t i, const std::string& text) {
    // Closing and between opcodes step out before the text is indented; opening and between
    // opcodes step in after it. Trace: IF at depth 0 prints at column 0 and sets depth 1; ELSE
    // drops to 0, prints at column 0 and returns to 1; ENDIF drops to 0. The depth_ > 0 test keeps
    // an unmatched close from going below zero.
    const std::uint8_t op = s_.commands[i].opcode;
    const bool closes = op == qbn::kSlotEndIf || op == qbn::kSlotLoopEnd;
    const bool between = op == qbn::kSlotElse || op == qbn::kSlotElseIf;
    if ((closes || between) && depth_ > 0) --depth_;
    std::string out(2 * depth_, ' ');
    if (op == qbn::kSlotIf || op == qbn::kSlotLoop || between) ++depth_;
    return out + text;
  }

  // Scans every label on each call and keeps label-table order, so several labels on one command
  // come out in that order.
  std::vector<std::string> labels_at(std::uint32_t index) const {
    std::vector<std::string> out;
    for (const vm::Label* l : in_.labels)
      if (l->command_index == index) out.push_back("*" + platform::cp932_to_utf8(l->name));
    return out;
  }

  // All arguments of the script sit in one flat array; a command's arguments start at
  // first_argument. `k` must be below argument_count.
  const ArgumentRecord& arg(const CommandRecord& c, std::size_t k) const {
    return s_.arguments[c.first_argument + k];
  }

  // Only a bare ELSE (no arguments, aux 0) followed by an ELSE_IF on the same line is merged. The
  // ELSE_IF must also have no label, since once the two share a line there is no place to write a
  // label between them.
  bool merges_into_else_if(std::uint32_t i) const {
    if (i + 1 >= s_.commands.size()) return false;
    const CommandRecord& a = s_.commands[i];
    const CommandRecord& b = s_.commands[i + 1];
    return a.opcode == qbn::kSlotElse && a.argument_count == 0 && a.aux == 0 &&
           b.opcode == qbn::kSlotElseIf && a.line == b.line && labels_at(i + 1).empty();
  }

  // Records that carry jump targets, written by the block resolver.
  std::size_t target_records(const CommandRecord& c) const {
    const std::size_t n = c.opcode == qbn::kSlotIf                                       ? 2
                          : (c.opcode == qbn::kSlotElseIf || c.opcode == qbn::kSlotLoop) ? 1
                                                                                         : 0;
    if (n == 0 || c.argument_count != n + 1 || arg(c, 0).keyword != 0) return 0;
    for (std::size_t k = 1; k <= n; ++k)
      if (arg(c, k).keyword != k || arg(c, k).evaluator_kind != 1 || arg(c, k).aux != 0 ||
          arg(c, k).offset != 0)
        return 0;
    return n;
  }

  // Copies the expression bytes into a vector, the form that expression_is_real and
  // print_expression take. An argument without readable expression bytes gives nullopt.
  std::optional<std::vector<std::uint8_t>> bytes(const ArgumentRecord& a) const {
    std::optional<std::span<const std::uint8_t>> e = s_.expression(a);
    if (!e) return std::nullopt;
    return std::vector<std::uint8_t>(e->begin(), e->end());
  }

  // An argument whose bytes cannot be read counts as not real.
  bool is_real(const ArgumentRecord& a) const {
    std::optional<std::vector<std::uint8_t>> b = bytes(a);
    return b && expression_is_real(*b, in_.scope);
  }

  std::optional<std::string> expression(const ArgumentRecord& a) const {
    std::optional<std::vector<std::uint8_t>> b = bytes(a);
    if (!b) return std::nullopt;
    return print_expression(*b);
  }

  std::string command_text(std::uint32_t i) const {
    const CommandRecord& c = s_.commands[i];
    std::optional<std::string> text = special_form(c);
    if (!text) text = generic_form(c);
    if (text) return *text;
    return "// unreadable command " + std::to_string(i) + " (slot " + std::to_string(c.opcode) +
           ")";
  }

  // Any nonzero command aux sends the command to generic_form, which alone can write "@aux=".
  std::optional<std::string> special_form(const CommandRecord& c) const {
    if (c.aux != 0) return std::nullopt;
    if (c.opcode == qbn::kSlotLet && c.argument_count == 2) return assignment(c);
    if (is_declaration_slot(c.opcode) && (c.argument_count == 1 || c.argument_count == 2))
      return declaration(c);
    if (c.opcode == qbn::kSlotMessageText && c.argument_count == 1) return message_text(c);
    return std::nullopt;
  }

  // MESSAGE_TEXT with its characters in quotes, when they can be written so.
  std::optional<std::string> message_text(const CommandRecord& c) const {
    const ArgumentRecord& a = arg(c, 0);
    std::optional<std::vector<std::uint8_t>> b = bytes(a);
    if (!b || a.keyword != 0 || a.aux != 0 ||
        a.evaluator_kind != default_kind(in_.commands->keyword_type(c.opcode, 0), false))
      return std::nullopt;
    const std::string text(b->begin(), b->end());
    if (text.find('"') != std::string::npos && text.find('\'') != std::string::npos)
      return std::nullopt;
    const std::string utf8 = platform::cp932_to_utf8(text);
    const std::optional<std::string> back = platform::utf8_to_cp932(utf8);
    const bool control = std::any_of(text.begin(), text.end(),
                                     [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    if (!back || *back != text || control) return std::nullopt;
    return in_.commands->command_name(c.opcode) + " " + quote_text(text);
  }

  // The target must have keyword 0 and the value keyword 1. The target's aux selects the operator
  // from assignment_operators, so it must be 8 or less. The value's default kind is real when
  // either side is real: an INT target given a REAL value expects the real kind on the value.
  std::optional<std::string> assignment(const CommandRecord& c) const {
    const ArgumentRecord& t = arg(c, 0);
    const ArgumentRecord& v = arg(c, 1);
    const bool target_real = is_real(t);
    if (t.keyword != 0 || v.keyword != 1 || t.aux > 8 || v.aux != 0 ||
        t.evaluator_kind != default_kind(in_.commands->keyword_type(c.opcode, 0), target_real) ||
        v.evaluator_kind !=
            default_kind(in_.commands->keyword_type(c.opcode, 1), target_real || is_real(v)))
      return std::nullopt;
    std::optional<std::string> target = expression(t);
    std::optional<std::string> value = expression(v);
    if (!target || !value) return std::nullopt;
    return *target + " " + assignment_operators()[t.aux] + " " + *value;
  }

  // Prints "NAME first" or "NAME first = second". Each argument's keyword must equal its position,
  // so reordered or repeated keywords fall back to the generic form.
  std::optional<std::string> declaration(const CommandRecord& c) const {
    std::string out = in_.commands->command_name(c.opcode);
    for (std::size_t k = 0; k < c.argument_count; ++k) {
      const ArgumentRecord& a = arg(c, k);
      if (a.keyword != k || a.aux != 0 ||
          a.evaluator_kind !=
              default_kind(in_.commands->keyword_type(c.opcode, a.keyword), is_real(a)))
        return std::nullopt;
      std::optional<std::string> e = expression(a);
      if (!e) return std::nullopt;
      out += (k == 0 ? " " : " = ") + *e;
    }
    return out;
  }

  // The trailing jump-target records are left out; target_records returns 0 or n where the count
  // is n + 1, so the subtraction cannot wrap. A first argument with keyword 0, aux 0 and the
  // default kind is written bare, except for declaration slots. Every other argument is written as
  // its keyword name, ":kind" when the kind is not the default, the operator, then the expression.
  // The aux limit of 8 and the kind range 1 to 4 keep both table lookups in range.
  std::optional<std::string> generic_form(const CommandRecord& c) const {
    const std::size_t written = c.argument_count - target_records(c);
    std::vector<ArgumentRecord> printed;
    std::string out = in_.commands->command_name(c.opcode);
    for (std::size_t k = 0; k < written; ++k) {
      const ArgumentRecord& a = arg(c, k);
      printed.push_back(a);
      std::optional<std::string> e = expression(a);
      if (!e || a.aux > 8 || a.evaluator_kind < 1 || a.evaluator_kind > 4) return std::nullopt;
      const std::uint8_t kind =
          default_kind(in_.commands->keyword_type(c.opcode, a.keyword), is_real(a));
      if (k == 0 && a.keyword == 0 && a.aux == 0 && a.evaluator_kind == kind &&
          !is_declaration_slot(c.opcode)) {
        out += " " + *e;
        continue;
      }
      out += " " + in_.commands->keyword_name(c.opcode, a.keyword);
      if (a.evaluator_kind != kind) out += ":" + kind_names()[a.evaluator_kind];
      out += assignment_operators()[a.aux] + *e;
    }
    std::vector<qbn_writer::ArgumentEntry> entries;
    // The printed keywords are rebuilt as writer entries so default_aux yields the aux the builder
    // would choose; only a different recorded aux is written out.
    for (const ArgumentRecord& a : printed) entries.push_back({a.keyword, 1, 0, {}, {}, {}});
    if (c.aux != default_aux(c.opcode, entries)) out += " @aux=" + std::to_string(c.aux);
    return out;
  }

  const ScriptDumpInput& in_;
  const vm::ScriptRecord& s_;
  mutable SourceWriter w_;
  // Current block nesting, changed only by indented() as commands are printed in order.
  std::size_t depth_ = 0;
};

}  // namespace

std::string dump_script(const ScriptDumpInput& input) {
  return ScriptPrinter(input).run();
}

}  // namespace mireta::build
