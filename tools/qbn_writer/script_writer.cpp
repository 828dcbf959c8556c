/*
 * Assembles one compiled script file. The commands' fields are split into four parallel sections:
 * command records, argument records, expression bytes and line numbers. A header gives the command
 * count and each section's size, and each section is then scrambled with `key` and appended in
 * that order. The remaining functions build CALL, JUMP, IF, ELSE IF and LOOP entries with their
 * argument layouts.
 */
#include "base/byte_reader.h"
#include "base/command_slots.h"
#include "base/qbn_format.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::qbn_writer {
namespace {

struct Sections {
  Bytes commands, arguments, expressions, lines;
};

void put_argument(Sections& s, const ArgumentEntry& arg) {
  // The offset is the expression's start in the shared expression section, taken before appending;
  // expressions of 5 and then 3 bytes get offsets 0 and 5.
  const auto offset = static_cast<std::uint32_t>(s.expressions.size());
  s.expressions.insert(s.expressions.end(), arg.expression.begin(), arg.expression.end());
  // Each argument record is 12 bytes: keyword, a zero byte, evaluator kind, aux, length and
  // offset.
  s.arguments.push_back(arg.keyword);
  s.arguments.push_back(0);
  s.arguments.push_back(arg.evaluator_kind);
  s.arguments.push_back(arg.aux);
  put_le(s.arguments, arg.length.value_or(static_cast<std::uint32_t>(arg.expression.size())), 4);
  put_le(s.arguments, arg.offset.value_or(offset), 4);
}

Sections build_sections(const ScriptFile& file) {
  Sections s;
  for (const CommandEntry& cmd : file.commands) {
    s.commands.push_back(cmd.opcode);
    s.commands.push_back(
        cmd.argument_count.value_or(static_cast<std::uint8_t>(cmd.arguments.size())));
    put_le(s.commands, cmd.aux, 2);
    // Lines get one 4-byte entry per command, not per argument.
    put_le(s.lines, cmd.line, 4);
    for (const ArgumentEntry& arg : cmd.arguments) put_argument(s, arg);
  }
  return s;
}

// A record with no expression bytes whose length field carries the jump target and whose offset is
// 0.
ArgumentEntry target_record(std::uint8_t keyword, std::uint32_t target) {
  ArgumentEntry arg;
  arg.keyword = keyword;
  arg.evaluator_kind = 1;
  arg.length = target;
  arg.offset = 0;
  return arg;
}

}  // namespace

Bytes write_script_file(const ScriptFile& file, std::uint32_t key) {
  Sections s = build_sections(file);
  const auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
  Bytes out{'Q', 'S', 'T', '0', '4', '8', '1', 0};
  put_le(out, file.command_count.value_or(static_cast<std::uint32_t>(file.commands.size())), 4);
  // Section sizes are measured before scrambling, and each may be overridden independently of the
  // bytes that follow.
  put_le(out, file.command_size.value_or(size(s.commands)), 4);
  put_le(out, file.argument_size.value_or(size(s.arguments)), 4);
  put_le(out, file.expression_size.value_or(size(s.expressions)), 4);
  put_le(out, file.line_size.value_or(size(s.lines)), 4);
  put_le(out, 0, 4);
  for (Bytes* section : {&s.commands, &s.arguments, &s.expressions, &s.lines}) {
    qbn::scramble(*section, key);
    out.insert(out.end(), section->begin(), section->end());
  }
  return out;
}

CommandEntry call_command(const std::string& label, std::uint8_t integers, std::uint8_t reals,
                          std::uint8_t texts) {
  CommandEntry cmd;
  cmd.opcode = qbn::kSlotCall;
  // The three parameter counts are packed into the command's 16-bit aux word by
  // qbn::pack_call_counts.
  cmd.aux = qbn::pack_call_counts({integers, reals, texts});
  ArgumentEntry name;
  name.keyword = 0;
  name.evaluator_kind = 3;
  name.expression = text_expression(label);
  cmd.arguments.push_back(name);
  return cmd;
}

CommandEntry jump_command(const std::string& label) {
  CommandEntry cmd;
  cmd.opcode = qbn::kSlotJump;
  ArgumentEntry name;
  // Relies on the ArgumentEntry defaults of keyword 0 and evaluator kind 3, which CALL sets
  // explicitly.
  name.expression = text_expression(label);
  cmd.arguments.push_back(name);
  return cmd;
}

CommandEntry if_command(const Bytes& condition, std::uint32_t else_target,
                        std::uint32_t end_target) {
  CommandEntry cmd;
  cmd.opcode = qbn::kSlotIf;
  // The condition comes first as keyword 0 with evaluator kind 1, then the else target as keyword
  // 1 and the end target as keyword 2.
  cmd.arguments.push_back(ArgumentEntry{0, 1, 0, condition, std::nullopt, std::nullopt});
  cmd.arguments.push_back(target_record(1, else_target));
  cmd.arguments.push_back(target_record(2, end_target));
  return cmd;
}

CommandEntry else_if_command(const Bytes& condition, std::uint32_t next_target) {
  CommandEntry cmd;
  cmd.opcode = qbn::kSlotElseIf;
  cmd.arguments.push_back(ArgumentEntry{0, 1, 0, condition, std::nullopt, std::nullopt});
  cmd.arguments.push_back(target_record(1, next_target));
  return cmd;
}

CommandEntry loop_command(const Bytes& count, std::uint32_t end_target) {
  CommandEntry cmd;
  cmd.opcode = qbn::kSlotLoop;
  cmd.arguments.push_back(ArgumentEntry{0, 1, 0, count, std::nullopt, std::nullopt});
  cmd.arguments.push_back(target_record(1, end_target));
  return cmd;
}

}  // namespace mireta::qbn_writer
