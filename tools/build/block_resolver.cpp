/*
 * Lays out the commands of a script and links its IF, ELSE_IF, ELSE and LOOP blocks as they
 * arrive. add routes each command by opcode. open pushes a Block on a stack and appends empty
 * target records; branch and close write into an earlier command's record the index the next
 * appended command will take, which is the size of the shared commands_ vector. A target lives in
 * the length field of a record. A record's position in arguments equals its keyword, because each
 * opener carries exactly one argument before its records.
 */
#include "build/block_resolver.h"

#include <algorithm>

#include "build/command_table.h"

namespace mireta::build {
namespace {

// Creates a record with keyword k and evaluator kind 1; its length stays 0 until set_target stores
// a command index in it.
qbn_writer::ArgumentEntry target_record(std::uint8_t keyword) {
  qbn_writer::ArgumentEntry a;
  a.keyword = keyword;
  a.evaluator_kind = 1;
  a.length = 0;
  a.offset = 0;
  return a;
}

// True for a single keyword-0 argument with a zero auxiliary word, which is the only form IF, LOOP
// and ELSE_IF accept.
bool only_first_argument(const qbn_writer::CommandEntry& c) {
  return c.arguments.size() == 1 && c.arguments[0].keyword == 0 && c.aux == 0;
}

}  // namespace

void BlockResolver::append(qbn_writer::CommandEntry command) {
  commands_.push_back(std::move(command));
}

void BlockResolver::set_target(std::uint32_t command, std::size_t record, std::uint32_t target) {
  commands_[command].arguments[record].length = target;
}

std::optional<std::string> BlockResolver::add(qbn_writer::CommandEntry command) {
  switch (command.opcode) {
    case qbn::kSlotIf:
      return open(std::move(command), false, 2);
    case qbn::kSlotLoop:
      return open(std::move(command), true, 1);
    case qbn::kSlotElseIf:
    case qbn::kSlotElse:
      return branch(std::move(command));
    case qbn::kSlotEndIf:
      return close(std::move(command), false);
    case qbn::kSlotLoopEnd:
      return close(std::move(command), true);
    default:
      append(std::move(command));
      return std::nullopt;
  }
}

std::optional<std::string> BlockResolver::open(qbn_writer::CommandEntry command, bool loop,
                                               std::size_t target_records) {
  // Checked before the target records are added, since afterwards the command holds more than one
  // argument.
  if (!only_first_argument(command))
    return loop ? "LOOP takes only its count" : "IF takes only its condition";
  for (std::size_t k = 1; k <= target_records; ++k)
    command.arguments.push_back(target_record(static_cast<std::uint8_t>(k)));
  Block b;
  b.loop = loop;
  b.opener = next_index();
  b.line = command.line;
  // The IF's own record 1 is the first false target waiting to be filled; a LOOP has none.
  if (!loop) b.pending_branch = b.opener;
  blocks_.push_back(b);
  append(std::move(command));
  return std::nullopt;
}

std::optional<std::string> BlockResolver::branch(qbn_writer::CommandEntry command) {
  const bool is_else = command.opcode == qbn::kSlotElse;
  const char* name = is_else ? "ELSE" : "ELSE_IF";
  if (blocks_.empty() || blocks_.back().loop) return std::string(name) + " outside an IF block";
  Block& b = blocks_.back();
  if (b.saw_else) return std::string(name) + " after the block's ELSE";
  if (is_else ? !command.arguments.empty() : !only_first_argument(command))
    return is_else ? "ELSE takes no arguments" : "ELSE_IF takes only its condition";
  // Example: IF at 0 and body at 1; a source ELSE_IF appends this leaving ELSE at 2, so the IF's
  // record 1 gets 3, which is the ELSE_IF's own index.
  qbn_writer::CommandEntry leave;
  leave.opcode = qbn::kSlotElse;
  leave.line = command.line;
  append(leave);
  // For a source ELSE nothing more is appended, so the false target is the first command after the
  // leaving ELSE.
  if (b.pending_branch) set_target(*b.pending_branch, 1, next_index());
  b.pending_branch.reset();
  if (is_else) {
    b.saw_else = true;
    return std::nullopt;
  }
  command.arguments.push_back(target_record(1));
  b.pending_branch = next_index();
  append(std::move(command));
  return std::nullopt;
}

std::optional<std::string> BlockResolver::close(qbn_writer::CommandEntry command, bool loop) {
  const char* name = loop ? "LOOP_END" : "END_IF";
  if (!command.arguments.empty()) return std::string(name) + " takes no arguments";
  if (blocks_.empty() || blocks_.back().loop != loop)
    return std::string(name) + (loop ? " without its LOOP" : " without its IF");
  // Copied rather than referenced, because pop_back ends the element's lifetime.
  const Block b = blocks_.back();
  blocks_.pop_back();
  // The end target is the closing command's own index. With IF at 0, ELSE at 2 and body at 3, the
  // END_IF lands at 4 and the IF's record 2 gets 4.
  set_target(b.opener, loop ? 1 : 2, next_index());
  append(std::move(command));
  return std::nullopt;
}

std::uint8_t BlockResolver::conditional_depth() const {
  // Counts over the whole stack, so nested blocks of the same kind add up.
  return static_cast<std::uint8_t>(
      std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.loop; }));
}

std::uint8_t BlockResolver::loop_depth() const {
  return static_cast<std::uint8_t>(
      std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.loop; }));
}

void BlockResolver::finish(const std::string& file, BuildErrors& errors) const {
  // Reports one error per block still on the stack, at the line of its opener.
  for (const Block& b : blocks_)
    errors.push_back(
        {file, b.line, b.loop ? "LOOP without its LOOP_END" : "IF without its END_IF"});
}

}  // namespace mireta::build
