// Jumps, conditional blocks, loops, waiting and QUIT.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// Target carried in the length field of the argument at `position`.
std::optional<std::int64_t> target_at(Interpreter& in, std::size_t position) {
  const ArgumentRecord* arg = in.argument(position);
  if (arg == nullptr) {
    in.messages().show_message_at(msg::kEmptyCommandSlot, true);
    return std::nullopt;
  }
  // The length field is the jump target handed to jump_to; in cmd_if and cmd_else_if a value of 0
  // means no such target.
  return arg->length;
}

// The integer value of the first argument, evaluated with its own kind.
std::optional<std::int64_t> first_value(Interpreter& in) {
  const ArgumentRecord* arg = in.argument(0);
  if (arg == nullptr) {
    in.messages().show_message_at(msg::kEmptyCommandSlot, true);
    return std::nullopt;
  }
  auto bytes = in.expression(*arg);
  if (!bytes) return std::nullopt;
  // The argument's own evaluator kind and compact site are used; a failed evaluation gives nullopt
  // with no further message here.
  std::int64_t value = in.evaluator().integer(*bytes, arg->evaluator_kind, in.compact_site(*arg));
  if (!in.evaluator().succeeded()) return std::nullopt;
  return value;
}

// IF_EXIT, IF_REPEAT, LOOP_BREAK and LOOP_CONTINUE: how many blocks to leave.
enum BlockCountKeyword : std::size_t { kCount = 0 };

// n of IF_EXIT, IF_REPEAT, LOOP_BREAK, LOOP_CONTINUE: default 1.
std::optional<std::int64_t> block_count(Interpreter& in) {
  if (!in.decode_arguments()) return std::nullopt;
  // A missing count means 1, so a bare IF_EXIT or LOOP_BREAK leaves only the innermost block.
  return in.slots().given(kCount) ? in.slots().integer(kCount) : 1;
}

namespace label_exists {
enum Keyword : std::size_t { kLabel = 0, kResult = 1, kStore = 2 };
}
namespace wait {
enum Keyword : std::size_t { kFrames = 0, kMs = 1 };
}
namespace quit {
enum Keyword : std::size_t { kRestart = 0 };
}

}  // namespace

Step cmd_jump(Interpreter& in) {
  const ArgumentRecord* arg = in.argument(0);
  if (arg == nullptr) return default_handler(in);
  const Label* label = nullptr;
  // Lengths from kResolvedJumpBase up hold a label index, so kResolvedJumpBase + 5 selects label 5
  // after a size check; smaller lengths mean an expression that gives the label's name as text.
  if (arg->length >= qbn::kResolvedJumpBase) {
    const std::uint32_t index = arg->length - qbn::kResolvedJumpBase;
    if (index >= in.program().labels().size()) return default_handler(in);
    label = &in.program().labels()[index];
  } else {
    auto bytes = in.expression(*arg);
    if (!bytes) return Step::kError;
    in.scratch_text().clear();
    in.evaluator().text(*bytes, arg->evaluator_kind, in.scratch_text());
    if (!in.evaluator().succeeded()) return Step::kError;
    label = in.find_label_or_report(in.scratch_text());
    if (label == nullptr) return Step::kError;
  }
  TaskRecord& t = in.task();
  // A label's depths count the blocks open at it within its routine; inside a call, the depths
  // CALL saved in the caller's frame are added. A label inside one IF, in code called while two
  // IFs were open, gives conditional depth 3.
  int cond = label->conditional_depth, loop = label->loop_depth;
  if (t.call_depth > 0) {
    const CallFrame& f = t.frame(t.call_depth - 1);
    cond += f.saved_conditional_depth;
    loop += f.saved_loop_depth;
  }
  // Both totals are checked before either is stored, so a refused jump leaves the task's depths
  // unchanged.
  if (cond >= kMaxDepth) return in.report_too_deep(qbn::kSlotIf);
  if (loop >= kMaxDepth) return in.report_too_deep(qbn::kSlotLoop);
  t.conditional_depth = cond;
  t.loop_depth = loop;
  return next_or_error(in.go_to_label(t, *label));
}

Step cmd_if(Interpreter& in) {
  TaskRecord& t = in.task();
  auto else_target = target_at(in, 1);
  auto end_target = target_at(in, 2);
  if (!else_target || !end_target) return Step::kError;
  if (t.conditional_depth + 1 >= kMaxDepth) return in.report_too_deep(qbn::kSlotIf);
  // The entry is pushed before the condition is evaluated; it records the loop depth at the IF,
  // the IF's own index for IF_REPEAT, and the end target used by ELSE, ELSE_IF and IF_EXIT.
  t.conditionals[static_cast<std::size_t>(t.conditional_depth)] = {
      static_cast<std::uint8_t>(t.loop_depth), in.command_index(),
      static_cast<std::int32_t>(*end_target)};
  ++t.conditional_depth;
  auto cond = first_value(in);
  if (!cond) return Step::kError;
  if (*cond != 0) return Step::kNext;
  // When false, control goes to the ELSE target if it is non-zero, otherwise straight to the end
  // target.
  return next_or_error(in.jump_to(*else_target != 0 ? *else_target : *end_target));
}

Step cmd_else(Interpreter& in) {
  TaskRecord& t = in.task();
  if (t.conditional_depth <= 0) return in.report_no_block(qbn::kSlotIf);
  const auto& entry = t.conditionals[static_cast<std::size_t>(t.conditional_depth - 1)];
  // ELSE reached in sequence skips to the innermost IF's end target without popping the entry.
  return next_or_error(in.jump_to(entry.end_target));
}

Step cmd_else_if(Interpreter& in) {
  TaskRecord& t = in.task();
  if (t.conditional_depth <= 0) return in.report_no_block(qbn::kSlotIf);
  if (in.command().argument_count == 0) return Step::kNext;
  auto next = target_at(in, 1);
  if (!next) return Step::kError;
  auto cond = first_value(in);
  if (!cond) return Step::kError;
  if (*cond != 0) return Step::kNext;
  const auto& entry = t.conditionals[static_cast<std::size_t>(t.conditional_depth - 1)];
  // When false, control goes to the next branch target if set, otherwise to the innermost block's
  // end.
  return next_or_error(in.jump_to(*next != 0 ? *next : entry.end_target));
}

Step cmd_end_if(Interpreter& in) {
  TaskRecord& t = in.task();
  if (t.conditional_depth <= 0) return in.report_no_block(qbn::kSlotIf);
  --t.conditional_depth;
  // Popping clears only the end target; the next IF at this depth overwrites the rest.
  t.conditionals[static_cast<std::size_t>(t.conditional_depth)].end_target = 0;
  return Step::kNext;
}

Step cmd_if_exit(Interpreter& in) {
  auto n = block_count(in);
  if (!n) return Step::kError;
  if (*n <= 0) return Step::kNext;
  TaskRecord& t = in.task();
  // The target is the n-th block from the innermost: with depth 3 and n 2, depth becomes 2 and
  // entry 1 supplies the end target. The depth still counts that block.
  const std::int64_t depth = std::int64_t{t.conditional_depth} - *n + 1;
  if (depth <= 0) return in.report_no_block(qbn::kSlotIf);
  t.conditional_depth = static_cast<int>(depth);
  const auto& entry = t.conditionals[static_cast<std::size_t>(depth - 1)];
  // The loop depth goes back to its value when that IF ran, dropping loops opened inside it.
  t.loop_depth = entry.saved_loop_depth;
  return next_or_error(in.jump_to(entry.end_target));
}

Step cmd_if_repeat(Interpreter& in) {
  auto n = block_count(in);
  if (!n) return Step::kError;
  if (*n <= 0) return Step::kNext;
  TaskRecord& t = in.task();
  const std::int64_t depth = std::int64_t{t.conditional_depth} - *n + 1;
  if (depth <= 0) return in.report_no_block(qbn::kSlotIf);
  const auto& entry = t.conditionals[static_cast<std::size_t>(depth - 1)];
  t.loop_depth = entry.saved_loop_depth;
  // The block itself is popped too (depth 3, n 1 leaves 2), so its IF pushes it again into the
  // same entry.
  t.conditional_depth = static_cast<int>(depth - 1);
  return next_or_error(in.jump_to(entry.if_index));
}

Step cmd_loop(Interpreter& in) {
  TaskRecord& t = in.task();
  auto end_target = target_at(in, 1);
  if (!end_target) return Step::kError;
  if (t.loop_depth + 1 >= kMaxDepth) return in.report_too_deep(qbn::kSlotLoop);
  auto count = first_value(in);
  if (!count) return Step::kError;
  LoopEntry& entry = t.loops[static_cast<std::size_t>(t.loop_depth)];
  // The counter starts at 1 and LOOP_END increments it while it is below count: count 3 runs the
  // body with counter 1, 2 and 3. Count -1 never ends; other negative counts run the body once.
  entry = {static_cast<std::uint8_t>(t.conditional_depth), in.command_index() + 1,
           static_cast<std::int32_t>(*end_target), 1, *count};
  ++t.loop_depth;
  if (*count != 0) return Step::kNext;
  // A count of 0 skips the body: the counter is reset and control goes to the end target.
  entry.counter = 0;
  return next_or_error(in.jump_to(entry.end_target));
}

Step cmd_loop_end(Interpreter& in) {
  TaskRecord& t = in.task();
  if (t.loop_depth <= 0) {
    in.messages().show_message_at(msg::kLoopEndWithoutLoop, true);
    return Step::kError;
  }
  LoopEntry& entry = t.loops[static_cast<std::size_t>(t.loop_depth - 1)];
  if (entry.count == -1 || entry.counter < entry.count) {
    ++entry.counter;
    // Each new turn restores the conditional depth saved at LOOP, dropping IF blocks left open in
    // the body.
    t.conditional_depth = entry.saved_conditional_depth;
    // The turn checks every command index before it runs it, with the same
    // message a checked jump gives here.
    t.next_index = entry.body_start;
    return Step::kNext;
  }
  --t.loop_depth;
  entry.counter = entry.count = 0;
  entry.body_start = 0;
  return Step::kNext;
}

static Step leave_loops(Interpreter& in, bool clear) {
  auto n = block_count(in);
  if (!n) return Step::kError;
  if (*n <= 0) return Step::kNext;
  TaskRecord& t = in.task();
  // The arithmetic matches IF_EXIT: n 1 targets the innermost loop and leaves it on the stack.
  const std::int64_t depth = std::int64_t{t.loop_depth} - *n + 1;
  if (depth <= 0) return in.report_no_block(qbn::kSlotLoop);
  t.loop_depth = static_cast<int>(depth);
  LoopEntry& entry = t.loops[static_cast<std::size_t>(depth - 1)];
  t.conditional_depth = entry.saved_conditional_depth;
  // BREAK zeroes counter and count so that a LOOP_END at the end target sees a finished loop and
  // pops it; CONTINUE keeps them, so that LOOP_END counts and repeats the turn as usual.
  if (clear) entry.counter = entry.count = 0;
  return next_or_error(in.jump_to(entry.end_target));
}

Step cmd_loop_break(Interpreter& in) {
  return leave_loops(in, true);
}
Step cmd_loop_continue(Interpreter& in) {
  return leave_loops(in, false);
}

Step cmd_label_exists(Interpreter& in) {
  using namespace label_exists;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  // Without the store keyword, nothing is looked up or written.
  if (!s.given(kStore)) return Step::kNext;
  const VariableReference& r = s.reference(kResult);
  const bool found = in.program().find_label(s.text(kLabel)) >= 0;
  return next_or_error(in.variables().set_integer(r.variable, r.element, found ? 1 : 0));
}

Step cmd_wait(Interpreter& in) {
  using namespace wait;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  TaskRecord& t = in.task();
  // A non-zero frame count takes precedence over milliseconds; when both are missing or zero, the
  // command continues at once.
  if (s.given(kFrames) && s.integer(kFrames) != 0) {
    t.wait_frames = static_cast<std::int32_t>(s.integer(kFrames));
    return Step::kWait;
  }
  if (s.given(kMs) && s.integer(kMs) != 0) {
    std::uint32_t deadline = in.host().now_ms() + static_cast<std::uint32_t>(s.integer(kMs));
    // The sum wraps in 32 bits; a deadline that wraps to exactly 0 is stored as 1.
    t.wait_deadline = deadline == 0 ? 1 : deadline;  // 0 means no deadline
    return Step::kWait;
  }
  return Step::kNext;
}

Step cmd_quit(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  // Only the low byte of the restart argument counts: non-zero requests a restart.
  in.host().set_restart(in.slots().low_byte(quit::kRestart) != 0);
  in.set_quit();
  return Step::kNext;
}

}  // namespace mireta::vm
