// TASK, TASK_END and TASK_QUERY: script tasks in the task tree.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "image/object_path.h"
#include "vm/arithmetic.h"
#include "vm/commands.h"
#include "vm/interpreter.h"
#include "vm/task_state_text.h"

namespace mireta::vm {
namespace {

// TASK, TASK_END and TASK_QUERY name the task with keyword 0.
namespace task {
// Integer parameters take keywords 4..13 and real parameters 14..23. Index 36 has no name here.
enum Keyword : std::size_t {
  kName = 0,
  kRunA = 1,
  kRunB = 2,
  kOrder = 3,
  kFirstInteger = 4,  // 10 integer parameters
  kFirstReal = 14,    // 10 real parameters
  kLabel = 34,
  kState = 35,
  kRunNow = 37,
};
}
namespace task_query {
// Indexes 14 and 15 have no name. They and any other unlisted index are answered as 0 by
// query_number's default.
enum Keyword : std::size_t {
  kName = 0,
  kResult = 1,
  kExists = 2,
  kRunA = 3,
  kRunB = 4,
  kOrder = 5,
  kScriptName = 6,
  kScriptNumber = 7,
  kLine = 8,
  kBaseScriptName = 9,
  kBaseScriptNumber = 10,
  kBaseLine = 11,
  kBlockId1 = 12,
  kBlockId2 = 13,
  kIfDepth = 16,
  kCallDepth = 17,
  kLoopDepth = 18,
  kState = 19,
};
}

// The result of resolving a task name. ok=false means the command must fail. ok=true with a null
// node means no task exists at path, the normalized path. group tells whether path names a group
// or a leaf.
struct Named {
  bool ok = false;
  image::ObjectNode* node = nullptr;
  std::string path;
  bool group = false;
};

// Resolves the task's name (absent: the current task). ok = false after 101293.
Named named_task(Interpreter& in, std::uint8_t slot) {
  Named n;
  if (!in.slots().given(task::kName)) {
    n.ok = true;
    n.node = &in.task_node();
    return n;
  }
  image::ObjectTree& tree = in.trees().task;
  const std::string_view text = in.slots().text(task::kName);
  const image::PathKind kind =
      image::resolve_path(n.path, text, tree.base_path, false, in.messages());
  if (kind == image::PathKind::kError || n.path.empty()) {
    in.messages().show_message_args_at(msg::kMalformedTaskName, true, in.command_name(slot), text);
    return n;
  }
  n.group = kind == image::PathKind::kGroup;
  n.node = image::find_node(
      tree.top, n.path, n.group ? image::NodeKind::kGroup : image::NodeKind::kLeaf, in.messages());
  n.ok = !in.quitting();
  return n;
}

// Applies an order operation to an order key. Op 0 sets the key to any value. Op 1 adds with
// wrapping. Ops 2 to 4 subtract, multiply and divide, but never go below 1: current 5 minus 3
// gives 2, and minus 7 gives 1. Dividing by 0, or an unknown op, leaves the key unchanged.
std::int64_t apply_order(std::int64_t current, std::uint8_t op, std::int64_t value) {
  switch (op) {
    case 0:
      return value;
    case 1:
      return wrap_add(current, value);
    case 2:
      return value >= current ? 1 : current - value;
    case 3: {
      const std::int64_t p = wrap_mul(current, value);
      return p <= 0 ? 1 : p;
    }
    case 4: {
      if (value == 0) return current;
      const std::int64_t q = wrap_div(current, value);
      return q <= 0 ? 1 : q;
    }
    default:
      return current;
  }
}

void reorder(Interpreter& in, image::ObjectNode& node) {
  const ValueSlots& s = in.slots();
  image::set_order_key(node,
                       apply_order(node.order_key, s.op(task::kOrder), s.integer(task::kOrder)));
}

// Returns the index of the first script whose name matches, ignoring ASCII case. The returned
// index is the script number.
std::optional<std::uint32_t> script_by_name(Interpreter& in, std::string_view name) {
  const std::string wanted = sjis::to_lower_ascii(name);
  const auto& names = in.program().scripts().names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (sjis::to_lower_ascii(names[i]) == wanted) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

// True only when the script loads and the index falls within its command list. A negative index or
// one past the end gives false.
bool index_in(Interpreter& in, std::uint32_t script, std::int32_t index) {
  const ScriptRecord* record = in.program().load_script(script);
  return record != nullptr && index >= 0 &&
         static_cast<std::size_t>(index) < record->commands.size();
}

// Checks everything the state names before the task changes at all.
Step restore_state(Interpreter& in, TaskRecord& task, std::string_view text) {
  auto state = parse_task_state(text);
  if (!state) {
    in.messages().show_message_at(msg::kDamagedData, true);
    return Step::kError;
  }
  auto script = script_by_name(in, state->script_name);
  if (!script) {
    in.messages().show_message_args_at(msg::kTaskScriptNotFound, true,
                                       in.command_name(qbn::kSlotTask),
                                       std::string_view(state->script_name));
    return Step::kError;
  }
  bool valid = index_in(in, *script, state->next_index);
  for (const auto& f : state->frames)
    valid = valid && f.return_script < in.script_count() &&
            index_in(in, f.return_script, f.return_index);
  if (!valid) {
    // No damaged-data message is shown while the interpreter is quitting.
    if (!in.quitting()) in.messages().show_message_at(msg::kDamagedData, true);
    return Step::kError;
  }
  if (!in.switch_script(task, *script)) return Step::kError;
  std::copy(state->conditionals.begin(), state->conditionals.end(), task.conditionals.begin());
  std::copy(state->loops.begin(), state->loops.end(), task.loops.begin());
  for (std::size_t i = 0; i < state->frames.size(); ++i) {
    CallFrame& f = task.frame(static_cast<int>(i));
    f.saved_conditional_depth = state->frames[i].saved_conditional_depth;
    f.saved_loop_depth = state->frames[i].saved_loop_depth;
    f.return_index = state->frames[i].return_index;
    f.return_script = state->frames[i].return_script;
  }
  // The depths come from the restored counts, so entries past them in the task's arrays are left
  // unused.
  task.conditional_depth = static_cast<int>(state->conditionals.size());
  task.call_depth = static_cast<int>(state->frames.size());
  task.loop_depth = static_cast<int>(state->loops.size());
  // Only the first message block id is restored; message_block[1] is left as it was.
  task.message_block[0] = state->message_block;
  task.next_index = state->next_index;
  return Step::kNext;
}

// Clears every parameter first, so a parameter that is not given reads as 0, 0.0 or empty text.
// Each real parameter is evaluated from its raw expression with its kind.
void set_task_parameters(Interpreter& in, TaskRecord& task) {
  const ValueSlots& s = in.slots();
  task.integer_parameters.fill(0);
  task.real_parameters.fill(0.0);
  for (auto& t : task.text_parameters) t.clear();
  for (std::size_t i = 0; i < 10; ++i) {
    if (s.given(task::kFirstInteger + i))
      task.integer_parameters[i] = s.integer(task::kFirstInteger + i);
    if (s.given(task::kFirstReal + i)) {
      const ValueSlot& slot = s.keyword(task::kFirstReal + i);
      task.real_parameters[i] = in.evaluator().real(slot.raw, slot.kind);
    }
  }
}

// Starts the task at its label, creating its node when missing.
Step start_at_label(Interpreter& in, Named& n) {
  using namespace task;
  const ValueSlots& s = in.slots();
  const Label* label = in.find_label_or_report(s.text(kLabel));
  if (label == nullptr) return Step::kError;
  if (n.node == nullptr) {
    const std::int64_t order =
        s.given(kOrder) ? apply_order(1, s.op(kOrder), s.integer(kOrder)) : 1;
    n.node = image::create_node(in.trees().task.top, n.path, n.group, order, in.messages());
    if (n.node == nullptr) return Step::kError;
  }
  TaskRecord* task = in.record_of(*n.node);
  if (task == nullptr) task = &in.create_task(*n.node);
  if (!in.go_to_label(*task, *label)) return Step::kError;
  set_task_parameters(in, *task);
  return Step::kNext;
}

}  // namespace

// Runs its steps in order: resolve the name, reorder an existing node, start at the label (which
// may create the node), set the run switches, restore the state, and request another run. A
// missing task is an error unless a LABEL is given to create it.
Step cmd_task(Interpreter& in) {
  using namespace task;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  Named n = named_task(in, qbn::kSlotTask);
  if (!n.ok) return Step::kError;
  if (s.given(kOrder) && n.node != nullptr) reorder(in, *n.node);
  if (n.node == nullptr && !s.given(kLabel)) {
    in.messages().show_message_args_at(msg::kNoSuchTask, true, in.command_name(qbn::kSlotTask),
                                       n.path);
    return Step::kError;
  }
  if (s.given(kLabel) && start_at_label(in, n) != Step::kNext) return Step::kError;
  // Here n.node is never null: either it existed, or start_at_label created it, and a null node
  // without a label has already returned.
  TaskRecord* task = in.record_of(*n.node);
  if (task == nullptr) task = &in.create_task(*n.node);
  if (s.given(kRunA)) task->run_switch_a = s.low_byte(kRunA);
  if (s.given(kRunB)) task->run_switch_b = s.low_byte(kRunB);
  // A failed restore returns an error after the run switches above have already been changed.
  if (s.given(kState) && restore_state(in, *task, s.text(kState)) != Step::kNext)
    return Step::kError;
  if (s.given(kRunNow)) {
    in.host().request_run_again();
    // With RUN_NOW given, the ORDER operation is applied to the node once more after the run
    // request.
    if (s.given(kOrder)) reorder(in, *n.node);
  }
  return Step::kNext;
}

// Refuses to end a task whose record carries the system flag, or a node named "SYSTEM". Whether
// the node is the current task is checked before removal; ending the current task returns kWait
// instead of kNext.
Step cmd_task_end(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  Named n = named_task(in, qbn::kSlotTaskEnd);
  if (!n.ok) return Step::kError;
  if (n.node == nullptr) {
    in.messages().show_message_args_at(msg::kNoSuchTask, true, in.command_name(qbn::kSlotTaskEnd),
                                       n.path);
    return Step::kError;
  }
  TaskRecord* task = in.record_of(*n.node);
  if ((task != nullptr && task->system != 0) || n.node->name == "SYSTEM") {
    in.messages().show_message_args_at(msg::kEndingSystemTask, true,
                                       in.command_name(qbn::kSlotTaskEnd));
    return Step::kError;
  }
  const bool current = n.node == &in.task_node();
  in.remove_task(*n.node);
  return current ? Step::kWait : Step::kNext;
}

namespace {

// A script number out of range gives an empty name.
std::string_view script_name(Interpreter& in, std::uint32_t n) {
  const auto& names = in.program().scripts().names;
  return n < names.size() ? std::string_view(names[n]) : std::string_view();
}

// The numeric answer of TASK_QUERY keyword k, for a task on `node`.
std::int64_t query_number(Interpreter& in, image::ObjectNode& node, TaskRecord& t, std::size_t k) {
  using namespace task_query;
  const bool called = t.call_depth > 0;
  switch (k) {
    case kExists:
      return 1;
    case kRunA:
      return t.run_switch_a;
    case kRunB:
      return t.run_switch_b;
    case kOrder:
      return node.order_key;
    case kScriptNumber:
      return t.script_number;
    case kLine:
      return t.last_line;
    case kBaseScriptNumber:
      return called ? t.frame(0).return_script : t.script_number;
    case kBaseLine:
      return called ? t.frame(0).call_line : t.last_line;
    case kBlockId1:
      return t.message_block[0];
    case kBlockId2:
      return t.message_block[1];
    case kIfDepth:
      return t.conditional_depth;
    case kCallDepth:
      return t.call_depth;
    case kLoopDepth:
      return t.loop_depth;
    default:
      (void)in;
      return 0;
  }
}

}  // namespace

// Looks for the first given keyword in the listed order and stores only its answer. If the task is
// missing, it stores "" or 0, depending on the result variable's type. A text keyword with a
// non-text result stores nothing and still returns kNext. With no keyword given, nothing is
// stored.
Step cmd_task_query(Interpreter& in) {
  using namespace task_query;
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  Named n = named_task(in, qbn::kSlotTaskQuery);
  if (!n.ok) return Step::kError;
  const VariableReference r = s.reference(kResult);
  VariableStore& vars = in.variables();
  const bool text_target = vars.value_type(r.variable) == ValueType::kText;
  TaskRecord* t = n.node != nullptr ? in.record_of(*n.node) : nullptr;
  if (t == nullptr)
    return next_or_error((text_target ? vars.set_text(r.variable, r.element, "")
                                      : vars.set_integer(r.variable, r.element, 0)));
  for (std::size_t k :
       {kExists, kRunA, kRunB, kOrder, kScriptName, kBaseScriptName, kLine, kBaseLine, kBlockId1,
        kBlockId2, kIfDepth, kCallDepth, kLoopDepth, kScriptNumber, kBaseScriptNumber, kState}) {
    if (!s.given(k)) continue;
    if (k == kScriptName || k == kBaseScriptName || k == kState) {
      if (!text_target) return Step::kNext;
      std::string text;
      if (k == kState)
        text = write_task_state(*t, script_name(in, t->script_number));
      else
        text = script_name(in, k == kBaseScriptName && t->call_depth > 0 ? t->frame(0).return_script
                                                                         : t->script_number);
      return next_or_error(vars.set_text(r.variable, r.element, text));
    }
    return next_or_error(vars.set_integer(r.variable, r.element, query_number(in, *n.node, *t, k)));
  }
  return Step::kNext;
}

}  // namespace mireta::vm
