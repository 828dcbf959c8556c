/*
 * Loads one compiled script. parse_script_file checks the five header sizes against each other and
 * the file size, copies and descrambles each section in file order (commands, arguments,
 * expressions, lines), decodes the argument records, and then the command records, which claim
 * consecutive runs of arguments. resolve_labels is a later, separate pass that needs a LabelTable
 * and rewrites JUMP and CALL arguments in place when their label name is a constant text.
 */
#include "vm/script_file.h"

#include <cstdio>

#include "base/byte_reader.h"
#include "base/command_slots.h"
#include "base/qbn_format.h"
#include "vm/constant_text.h"
#include "vm/labels.h"
#include "vm/load_messages.h"

namespace mireta::vm {
namespace {

// The five header words after the 8-byte skip, in file order.
struct SectionSizes {
  std::uint32_t count = 0;
  std::uint32_t commands = 0;
  std::uint32_t arguments = 0;
  std::uint32_t expressions = 0;
  std::uint32_t lines = 0;
};

bool sizes_consistent(const SectionSizes& s, std::size_t file_size) {
  const std::uint64_t expected = std::uint64_t{s.count} * qbn::kCommandRecordSize;
  // Commands and lines must each be exactly count records long; the product is taken in 64 bits so
  // a large count cannot wrap round to a matching small size.
  if (s.commands != expected || s.lines != expected) return false;
  if (s.arguments % qbn::kArgumentRecordSize != 0) return false;
  // Summed in 64 bits so large sections cannot wrap round to a small total that fits the file.
  const std::uint64_t total =
      std::uint64_t{qbn::kScriptHeaderSize} + s.commands + s.arguments + s.expressions + s.lines;
  return total <= file_size;
}

// Copies size bytes from pos, descrambles the copy with key and moves pos past it; sections must
// be taken in file order, and sizes_consistent must already have passed for the range to lie
// inside the file.
std::vector<std::uint8_t> take_section(std::span<const std::uint8_t> file, std::size_t& pos,
                                       std::uint32_t size, std::uint32_t key) {
  std::vector<std::uint8_t> out(file.begin() + static_cast<std::ptrdiff_t>(pos),
                                file.begin() + static_cast<std::ptrdiff_t>(pos + size));
  qbn::scramble(out, key);
  pos += size;
  return out;
}

// Reads the command records and hands out argument records in order.
bool read_commands(std::span<const std::uint8_t> commands, std::span<const std::uint8_t> lines,
                   std::size_t argument_records, ScriptRecord& script) {
  ByteReader cmd_in(commands);
  ByteReader line_in(lines);
  std::size_t next_argument = 0;
  // sizes_consistent made the section an exact multiple of the record size.
  script.commands.resize(commands.size() / qbn::kCommandRecordSize);
  for (CommandRecord& cmd : script.commands) {
    cmd.opcode = cmd_in.u8();
    cmd.argument_count = cmd_in.u8();
    cmd.aux = cmd_in.u16();
    cmd.line = line_in.u32();
    // A running sum: argument counts 2, 0, 3 give first_argument 0, 2, 2.
    cmd.first_argument = static_cast<std::uint32_t>(next_argument);
    // Stops at the first command with too many arguments.
    if (cmd.argument_count > qbn::kMaxArguments) return false;
    next_argument += cmd.argument_count;
  }
  // The commands may use fewer argument records than the section holds, never more.
  return cmd_in.ok() && line_in.ok() && next_argument <= argument_records;
}

void read_arguments(std::span<const std::uint8_t> bytes, ScriptRecord& script) {
  ByteReader in(bytes);
  // Each record is four single bytes followed by the length and offset words.
  script.arguments.resize(bytes.size() / qbn::kArgumentRecordSize);
  for (ArgumentRecord& arg : script.arguments) {
    arg.keyword = in.u8();
    arg.unused = in.u8();
    arg.evaluator_kind = in.u8();
    arg.aux = in.u8();
    arg.length = in.u32();
    arg.offset = in.u32();
  }
}

// nullopt when the argument's range lies outside the expression section, otherwise whatever
// evaluate_constant_text gives for those bytes.
std::optional<std::string> constant_name(const ScriptRecord& script, const ArgumentRecord& arg) {
  auto bytes = script.expression(arg);
  if (!bytes) return std::nullopt;
  return evaluate_constant_text(*bytes);
}

void resolve_jump(ScriptRecord& script, const CommandRecord& cmd, const LabelTable& labels) {
  // Only the first argument of a JUMP names its label.
  if (cmd.argument_count == 0) return;
  ArgumentRecord& arg = script.arguments[cmd.first_argument];
  auto name = constant_name(script, arg);
  if (!name) return;
  std::int32_t index = labels.find(*name);
  // The target replaces the expression length as index + kResolvedJumpBase; an unknown name leaves
  // the record as it was.
  if (index >= 0) arg.length = static_cast<std::uint32_t>(index) + qbn::kResolvedJumpBase;
}

void resolve_call(ScriptRecord& script, const CommandRecord& cmd, const LabelTable& labels) {
  for (std::uint32_t a = 0; a < cmd.argument_count; ++a) {
    ArgumentRecord& arg = script.arguments[cmd.first_argument + a];
    // Only keyword 0 arguments carry the label name.
    if (arg.keyword != 0) continue;
    // Cleared first, so a name that is not constant, not found, index 0 or above 0xFFFF leaves the
    // word at 0; the lookup reads only offset and length, which this does not touch.
    arg.set_label_word(0);
    auto name = constant_name(script, arg);
    if (!name) continue;
    std::int32_t index = labels.find(*name);
    if (index >= 1 && index <= 0xFFFF) arg.set_label_word(static_cast<std::uint16_t>(index));
  }
}

}  // namespace

std::optional<std::span<const std::uint8_t>> ScriptRecord::expression(
    const ArgumentRecord& arg) const {
  // Written as two comparisons so offset + length is never formed: with 100 bytes, offset 90 and
  // length 10 pass, length 11 fails.
  if (arg.offset > expression_data.size() || arg.length > expression_data.size() - arg.offset)
    return std::nullopt;
  return std::span<const std::uint8_t>(expression_data).subspan(arg.offset, arg.length);
}

std::string script_file_name(std::uint32_t number) {
  char buf[32];
  // Zero-padded to five digits: 7 gives "qsbin\qst00007.qbn".
  std::snprintf(buf, sizeof buf, "qsbin\\qst%05u.qbn", static_cast<unsigned>(number));
  return buf;
}

std::optional<ScriptRecord> parse_script_file(std::span<const std::uint8_t> file, std::uint32_t key,
                                              std::string_view file_name, Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  SectionSizes s{in.u32(), in.u32(), in.u32(), in.u32(), in.u32()};
  // Only the header goes through the reader; the sections below are copied straight from file,
  // which this check makes safe.
  if (!in.ok() || !sizes_consistent(s, file.size())) {
    report_damaged(messages, file_name);
    return std::nullopt;
  }
  std::size_t pos = qbn::kScriptHeaderSize;
  auto commands = take_section(file, pos, s.commands, key);
  auto arguments = take_section(file, pos, s.arguments, key);
  ScriptRecord script;
  script.expression_data = take_section(file, pos, s.expressions, key);
  auto lines = take_section(file, pos, s.lines, key);
  // Arguments are decoded first because read_commands checks the commands' argument total against
  // their number.
  read_arguments(arguments, script);
  if (!read_commands(commands, lines, script.arguments.size(), script)) {
    report_damaged(messages, file_name);
    return std::nullopt;
  }
  return script;
}

void resolve_labels(ScriptRecord& script, const LabelTable& labels) {
  for (const CommandRecord& cmd : script.commands) {
    // Each command is checked against both slots.
    if (cmd.opcode == qbn::kSlotJump) resolve_jump(script, cmd, labels);
    if (cmd.opcode == qbn::kSlotCall) resolve_call(script, cmd, labels);
  }
}

}  // namespace mireta::vm
