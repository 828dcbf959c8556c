/*
 * Runs scripts as tasks that hang on the task tree. run_pass walks the tree's children from last
 * to first, descends into groups, and gives each runnable task one turn per frame stamp. A turn
 * calls the task's cached handlers one command at a time until one returns anything but
 * Step::kNext. records_ owns the task records, keyed by node and reached through node.payload.
 * remove_task only unlinks a node; free_removed destroys the subtree and its records after the
 * pass, and clears task_ and node_ if the current task went with it.
 */
#include "vm/interpreter.h"

#include "base/message_numbers.h"
#include "platform/clock.h"
#include "vm/commands.h"

namespace mireta::vm {
namespace {

// Positions are 1-based: k of 1 or less gives the first child, and k past the last child gives
// nullptr.
image::ObjectNode* nth_child(image::ObjectNode& parent, std::int32_t k) {
  image::ObjectNode* node = parent.first_child;
  for (std::int32_t i = 1; i < k && node != nullptr; ++i) node = node->next;
  return node;
}

}  // namespace

// variables_ is declared before evaluator_, so the evaluator receives an already built store. The
// destructor unregisters the position source before freeing tasks, so messages never ask a
// destroyed interpreter for a position.
Interpreter::Interpreter(CompiledProgram& program, Messages& messages, InterpreterHost& host,
                         image::ObjectTrees& trees, std::atomic<std::uint8_t>& quit_flag)
    : program_(program),
      messages_(messages),
      host_(host),
      trees_(trees),
      quit_flag_(quit_flag),
      variables_(program.variables(), messages),
      evaluator_(variables_, messages) {
  variables_.set_system_source(this);
  install_standard_handlers(table_);
  messages_.set_position_source(this);
}

Interpreter::~Interpreter() {
  messages_.set_position_source(nullptr);
  free_removed();
}

bool Interpreter::start_system(const Label& start) {
  image::ObjectNode* node =
      image::find_node(trees_.task.top, "SYSTEM", image::NodeKind::kLeaf, messages_);
  if (node == nullptr) return false;  // no task SYSTEM: the start is abandoned
  // The record is created before the jump, so a failed go_to_label still leaves SYSTEM with a
  // record, and the depths stay at their defaults.
  TaskRecord& task = create_task(*node);
  task.system = 1;
  if (!go_to_label(task, start)) return false;
  // The label's block depths are copied only after the jump succeeds, so the task starts inside
  // the blocks the label sits in.
  task.conditional_depth = start.conditional_depth;
  task.loop_depth = start.loop_depth;
  return true;
}

// Nodes already unlinked are freed first. The loop relies on remove_task unlinking, which makes
// first_child advance each time. The second free_removed then destroys those subtrees before
// records_ is cleared.
bool Interpreter::restart() {
  free_removed();
  while (trees_.task.top.first_child != nullptr) remove_task(*trees_.task.top.first_child);
  free_removed();
  records_.clear();
  // Handler lists are dropped because the scripts are loaded again and rebuild them through
  // handlers_for.
  handlers_.clear();
  task_ = nullptr;
  node_ = nullptr;
  command_index_ = 0;
  command_limit_ = UINT64_MAX;
  evaluator_.restart();
  slots_.restart();
  settings_ = EngineSettings{};
  timers_ = PlayTimers{};
  own_random_.seed(std::mt19937::default_seed);
  text_scratch_.clear();
  return trees_.create_system_task(messages_);
}

TextEvaluator Interpreter::declaration_text_evaluator() {
  return [this](std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
    std::string text;
    // Evaluator kind 3 is used; a numeric result gives nullopt rather than a text.
    if (!evaluator_.text(bytes, 3, text)) return std::nullopt;
    return text;
  };
}

// ---- tasks

TaskRecord* Interpreter::record_of(image::ObjectNode& node) {
  return static_cast<TaskRecord*>(node.payload);
}

// If the node already has a record, the map assignment destroys the old one, and payload points to
// the new one.
TaskRecord& Interpreter::create_task(image::ObjectNode& node) {
  auto record = std::make_unique<TaskRecord>();
  TaskRecord& task = *record;
  node.payload = record.get();
  records_[&node] = std::move(record);
  return task;
}

void Interpreter::remove_task(image::ObjectNode& node) {
  image::unlink_node(node);
  removed_.push_back(&node);
}

// Each subtree is walked without recursion, so every descendant's record is erased before
// image::free_subtree releases the nodes.
void Interpreter::free_removed() {
  for (image::ObjectNode* node : removed_) {
    std::vector<image::ObjectNode*> pending{node};
    while (!pending.empty()) {
      image::ObjectNode* n = pending.back();
      pending.pop_back();
      if (n == node_) {
        node_ = nullptr;
        task_ = nullptr;  // no position to report for a task that is gone
      }
      records_.erase(n);
      for (image::ObjectNode* c = n->first_child; c != nullptr; c = c->next) pending.push_back(c);
    }
    image::free_subtree(node);
  }
  removed_.clear();
}

// ---- the task pass

void Interpreter::run_pass() {
  run_task_tree(trees_.task.top);
  free_removed();
}

void Interpreter::run_task_tree(image::ObjectNode& parent) {
  // The count is read once. If a turn unlinks a child, later positions shift, and nth_child may
  // return nullptr, which is skipped.
  const std::int32_t count = parent.child_count;
  for (std::int32_t k = count; k >= 1; --k) {
    if (quitting()) return;
    image::ObjectNode* node = nth_child(parent, k);
    if (node == nullptr) continue;
    TaskRecord* task = record_of(*node);
    // A task whose two run switches share no set bit is skipped, and for a group this skips its
    // whole subtree. A group without a record still runs.
    if (task != nullptr && (task->run_switch_a & task->run_switch_b) == 0) continue;
    if (node->is_group != 0) {
      run_task_tree(*node);
      continue;
    }
    if (task == nullptr) continue;
    run_turn(*node, *task);
  }
}

// Each call counts one frame down and clears a reached deadline. For example, wait_frames 2 means
// the first turn gets 1 and waits, and the second gets 0 and runs.
bool Interpreter::waiting(TaskRecord& task) {
  if (task.wait_frames != 0) --task.wait_frames;
  if (task.wait_deadline != 0 && platform::time_reached(host_.now_ms(), task.wait_deadline))
    task.wait_deadline = 0;
  return task.wait_frames != 0 || task.wait_deadline != 0;
}

void Interpreter::run_turn(image::ObjectNode& node, TaskRecord& task) {
  const std::uint64_t stamp = host_.frame_counter_b();
  // The stamp allows at most one turn per frame, even if the task is met twice in one pass.
  if (task.last_run_stamp == stamp) return;
  task.last_run_stamp = stamp;
  // task_ and node_ are set before the display step, so any message it shows reports this task's
  // position.
  task_ = &task;
  node_ = &node;
  if (message_window_ != nullptr) message_window_->display_step(task);
  if (task.message_wait != 0) return;
  if (waiting(task)) return;
  // The turn: one command after another until a handler ends it. The task
  // record stays in place for the whole turn (removed tasks are freed after
  // the pass), and its script and handlers are read again for every command
  // because a handler may switch them.
  while (!quitting()) {
    const std::int32_t i = task.next_index;
    const ScriptRecord* script = task.script;
    if (script == nullptr || i < 0 || static_cast<std::size_t>(i) >= script->commands.size()) {
      messages_.show_message_at(msg::kEmptyCommandSlot, true);
      return;
    }
    // With a limit of N commands, the (N+1)th sets the quit flag instead of running.
    if (command_limit_ == 0) {
      set_quit();
      return;
    }
    --command_limit_;
    // next_index is advanced before the handler runs, so a jump made by the handler overrides it.
    task.next_index = i + 1;
    command_index_ = i;
    task.last_line = script->commands[static_cast<std::size_t>(i)].line;
    if (settings_.run_when_inactive == 0 && settings_.paused != 0 && !wait_while_paused()) return;
    const Step step = task.handlers[i](*this);
    if (facts_.debug_mode) host_.after_debug_command();
    if (step != Step::kNext) return;
  }
}

bool Interpreter::wait_while_paused() {
  // Paused while the main window is inactive: wait here until it is active again.
  while (settings_.paused != 0) {
    if (!host_.pump_while_paused() || quitting()) return false;
  }
  return true;
}

const Handler* Interpreter::handlers_for(std::uint32_t script) {
  // handlers_ is indexed by script number, so it is grown to the current script count first.
  if (handlers_.size() < program_.scripts().count()) handlers_.resize(program_.scripts().count());
  std::vector<Handler>& list = handlers_[script];
  if (list.empty()) {
    const ScriptRecord& record = *program_.loaded_script(script);
    list.reserve(record.commands.size());
    for (const CommandRecord& cmd : record.commands)
      list.push_back(cmd.opcode < table_.size() ? table_[cmd.opcode] : &default_handler);
  }
  return list.data();
}

bool Interpreter::switch_script(TaskRecord& task, std::uint32_t n) {
  // The script is only skipped when the same number is still loaded as the same record, so a
  // reloaded script gets its handlers looked up again.
  if (task.script != nullptr && task.script_number == n && program_.loaded_script(n) == task.script)
    return true;  // calls and returns within one script
  const ScriptRecord* script = program_.load_script(n);
  if (script == nullptr) return false;
  task.script = script;
  task.handlers = handlers_for(n);
  task.script_number = static_cast<std::uint16_t>(n);
  return true;
}

bool Interpreter::report_bad_target() {
  messages_.show_message_at(msg::kEmptyCommandSlot, true);
  return false;
}

const Label* Interpreter::find_label_or_report(std::string_view name) {
  const std::int32_t index = program_.find_label(name);
  if (index < 0) {
    messages_.show_message_args_at(msg::kLabelNotFound, true, name);
    return nullptr;
  }
  return &program_.labels()[static_cast<std::size_t>(index)];
}

bool Interpreter::go_to_label(TaskRecord& task, const Label& label) {
  if (!switch_script(task, label.script_number)) return false;
  // A label index past the script's end reports 900050 and leaves next_index unchanged.
  if (label.command_index >= task.script->commands.size()) {
    messages_.show_message_at(msg::kEmptyCommandSlot, true);
    return false;
  }
  task.next_index = static_cast<std::int32_t>(label.command_index);
  return true;
}

// ---- the current command

void Interpreter::report_damaged_command() {
  messages_.show_message_at(msg::kEmptyCommandSlot, true);
}

Step Interpreter::report_too_deep(std::uint8_t slot) {
  const std::string_view name = command_name(slot);
  // The command's name fills both the first and second placeholder, with kMaxDepth as the third.
  messages_.show_message_args_at(msg::kNestingTooDeep, true, name, name, std::int32_t{kMaxDepth});
  return Step::kError;
}

Step Interpreter::report_no_block(std::uint8_t opener) {
  const std::string_view name = command_name(command().opcode);
  messages_.show_message_args_at(msg::kBlockWithoutOpener, true, name, name, command_name(opener));
  return Step::kError;
}

std::string_view Interpreter::command_name(std::uint8_t slot) const {
  // Slots beyond the command table give an empty name.
  return slot < qbn::kCommandSlots ? std::string_view(program_.commands().slots[slot].name)
                                   : std::string_view();
}

std::optional<ScriptPosition> Interpreter::current_position() const {
  if (task_ == nullptr) return std::nullopt;
  ScriptPosition pos;
  const auto& names = program_.scripts().names;
  // A script number outside the name list leaves the name at its default; the line is still
  // reported.
  if (task_->script_number < names.size()) pos.script_name = names[task_->script_number];
  pos.line = task_->last_line;
  return pos;
}

}  // namespace mireta::vm
