// CALL and RETURN: call frames with parameters and results.
#include <algorithm>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "vm/commands.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// The counts of the auxiliary word, at most 16 each (the fields reach 31).
qbn::CallCounts clamped_counts(std::uint16_t aux) {
  // Each of the three counts is capped at kCallValues, so a texts field of 20 gives 16 and the
  // loops in fill_values stay inside the value arrays.
  qbn::CallCounts c = qbn::unpack_call_counts(aux);
  const auto cap = [](std::uint8_t n) { return std::min<std::uint8_t>(n, kCallValues); };
  return {cap(c.integers), cap(c.reals), cap(c.texts)};
}

// First keyword number of each value type; fill_values adds the value's position to it.
struct KeywordBase {
  std::size_t integers, reals, texts;
};

// CALL: the label, then up to 16 parameters of each type.
namespace call {
// Keyword layout: label at 0, integers at 1–16, reals at 17–32, texts at 33–48.
enum Keyword : std::size_t { kLabel = 0, kFirstInteger = 1, kFirstReal = 17, kFirstText = 33 };
}
// RETURN: up to 16 results of each type.
namespace returns {
// RETURN has no label, so its layout starts at 0: integers 0–15, reals 16–31, texts 32–47.
enum Keyword : std::size_t { kFirstInteger = 0, kFirstReal = 16, kFirstText = 32 };
}

// Fills integer, real and text values from keywords base+0.. of the decoded
// arguments; a missing keyword stores 0 / empty with given-flag 0. Values past
// a count are never read, so only their given-flags are cleared. False when
// a real value's evaluation failed (after its message).
bool fill_values(Interpreter& in, qbn::CallCounts counts, KeywordBase base,
                 CallValues<std::int64_t>& ints, CallValues<double>& reals,
                 CallValues<std::string>& texts) {
  const ValueSlots& s = in.slots();
  bool ok = true;
  ints.count = counts.integers;
  reals.count = counts.reals;
  texts.count = counts.texts;
  // All given-flags are cleared first, so flags past the new count never keep a value from an
  // earlier call.
  ints.given.fill(0);
  reals.given.fill(0);
  texts.given.fill(0);
  for (std::size_t i = 0; i < counts.integers; ++i) {
    const bool given = s.given(base.integers + i);
    ints.given[i] = given ? 1 : 0;
    ints.values[i] = given ? s.integer(base.integers + i) : 0;
  }
  for (std::size_t i = 0; i < counts.reals; ++i) {
    const bool given = s.given(base.reals + i);
    reals.given[i] = given ? 1 : 0;
    const ValueSlot& slot = s.keyword(base.reals + i);
    // Reals are evaluated again from the keyword's raw bytes and site; a failure sets ok false,
    // but the remaining values are still filled.
    reals.values[i] = given ? in.evaluator().always_real(slot.raw, slot.site) : 0.0;
    if (given && !in.evaluator().succeeded()) ok = false;
  }
  for (std::size_t i = 0; i < counts.texts; ++i) {
    const bool given = s.given(base.texts + i);
    texts.given[i] = given ? 1 : 0;
    if (given)
      texts.values[i].assign(s.text(base.texts + i));
    else
      texts.values[i].clear();
  }
  return ok;
}

const Label* call_target(Interpreter& in) {
  const ValueSlots& s = in.slots();
  if (!s.given(call::kLabel)) {
    in.messages().show_message_at(msg::kEmptyCommandSlot, true);
    return nullptr;
  }
  const ArgumentRecord* arg = nullptr;
  for (std::size_t p = 0; p < in.command().argument_count; ++p) {
    const ArgumentRecord* a = in.argument(p);
    // If several arguments carry the label keyword, the last one wins.
    if (a != nullptr && a->keyword == call::kLabel) arg = a;
  }
  // A label word of 0, or no such argument, means a lookup by the decoded name; any other word is
  // an index into the label table, checked against its size.
  const std::uint16_t index = arg != nullptr ? arg->label_word() : 0;
  if (index == 0) return in.find_label_or_report(s.text(call::kLabel));
  if (index >= in.program().labels().size()) {
    in.messages().show_message_at(msg::kEmptyCommandSlot, true);
    return nullptr;
  }
  return &in.program().labels()[index];
}

}  // namespace

Step cmd_call(Interpreter& in) {
  if (!in.decode_call_arguments()) return Step::kError;
  TaskRecord& t = in.task();
  const int d = t.call_depth;
  // The callee uses frame d+1, so d+1 must stay below kMaxDepth; this is checked before any frame
  // is written.
  if (d + 1 >= kMaxDepth) return in.report_too_deep(qbn::kSlotCall);
  CallFrame& callee = t.frame(d + 1);
  if (!fill_values(in, clamped_counts(in.command().aux),
                   {call::kFirstInteger, call::kFirstReal, call::kFirstText},
                   callee.integer_parameters, callee.real_parameters, callee.text_parameters))
    return Step::kError;
  const Label* label = call_target(in);
  if (label == nullptr) return Step::kError;
  CallFrame& caller = t.frame(d);
  // The caller's frame keeps the resume point (the command after CALL, in this script) and the
  // open IF and LOOP depths, which cmd_jump adds to label depths inside the called code.
  caller.return_index = in.command_index() + 1;
  caller.return_script = t.script_number;
  caller.call_line = in.command().line;
  caller.saved_conditional_depth = static_cast<std::uint8_t>(t.conditional_depth);
  caller.saved_loop_depth = static_cast<std::uint8_t>(t.loop_depth);
  t.call_depth = d + 1;
  return next_or_error(in.go_to_label(t, *label));
}

Step cmd_return(Interpreter& in) {
  TaskRecord& t = in.task();
  const int d = t.call_depth;
  // RETURN at the outermost level ends a non-system task and yields with kWait; a system task gets
  // a no-block error instead.
  if (d == 0) {
    if (t.system != 0) return in.report_no_block(qbn::kSlotCall);
    in.remove_task(in.task_node());
    return Step::kWait;
  }
  if (!in.decode_arguments()) return Step::kError;
  CallFrame& caller = t.frame(d - 1);
  // Results go into the caller's frame (d-1), with counts taken from RETURN's own auxiliary word.
  if (!fill_values(in, clamped_counts(in.command().aux),
                   {returns::kFirstInteger, returns::kFirstReal, returns::kFirstText},
                   caller.integer_results, caller.real_results, caller.text_results))
    return Step::kError;
  t.call_depth = d - 1;
  if (!in.switch_script(t, caller.return_script)) return Step::kError;
  return next_or_error(in.jump_to(caller.return_index));
}

}  // namespace mireta::vm
