// The interpreter: the task pass, command dispatch, value slots and the state
// every command handler reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/messages.h"
#include "image/object_trees.h"
#include "vm/command_services.h"
#include "vm/compiled_program.h"
#include "vm/evaluator.h"
#include "vm/interpreter_state.h"
#include "vm/task_record.h"
#include "vm/value_slots.h"
#include "vm/variable_access.h"

namespace mireta::input {
class InputDevices;
}

namespace mireta::vm {

// What the interpreter needs from the engine around it.
class InterpreterHost {
 public:
  virtual ~InterpreterHost() = default;
  virtual std::uint32_t now_ms() = 0;
  virtual std::uint64_t frame_counter_a() = 0;
  virtual std::uint64_t frame_counter_b() = 0;
  virtual void request_run_again() = 0;
  // QUIT: the quit flag is set by the interpreter; the host keeps the restart flag.
  virtual void set_restart(bool restart) = 0;
  // After every command while debug mode is on.
  virtual void after_debug_command() {}
  // While scripts are paused: handle events; false when the program is closing.
  virtual bool pump_while_paused() { return false; }
};

// The message window a floor above: its text and op string are system texts
// 122 and 123, and its display runs for each task before the task's turn.
class MessageWindow {
 public:
  virtual ~MessageWindow() = default;
  // System text 122 (the text) or 123 (the op string).
  virtual std::string_view system_text(std::uint32_t v) const = 0;
  // LET on 122 or 123: copied into the buffer, bounded by its size.
  virtual void set_system_text(std::uint32_t v, std::string_view value) = 0;
  // Reveals the message `task` waits for, if it waits for one.
  virtual void display_step(TaskRecord& task) = 0;
};

class Interpreter final : public SystemVariableSource, public PositionSource {
 public:
  Interpreter(CompiledProgram& program, Messages& messages, InterpreterHost& host,
              image::ObjectTrees& trees, std::atomic<std::uint8_t>& quit_flag);
  ~Interpreter() override;
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Evaluates the initial texts of declarations (CompiledProgram::set_text_evaluator).
  TextEvaluator declaration_text_evaluator();
  // Back to the state construction left, to run the program again after
  // CompiledProgram::restart in the same engine (tools and fuzzing): every
  // task leaves the task tree, which gets its leaf "SYSTEM" again; the
  // handler lists of the old scripts are dropped; the evaluator, value
  // slots, settings, play timers, own random numbers and command limit start
  // again. The system facts and attached services stay; so do text buffers.
  // False after a reported failure.
  bool restart();
  // Makes the task SYSTEM (the leaf "SYSTEM" of the task tree) start at the label.
  bool start_system(const Label& start);
  // One script pass over the task tree; removed tasks are freed afterwards.
  void run_pass();
  void set_handler(std::size_t slot, Handler run) { table_.at(slot) = run; }
  Handler handler(std::size_t slot) const { return table_.at(slot); }
  // Stops the program (quit flag) after this many more commands; for runs of
  // untrusted scripts in tools and fuzzing.
  void set_command_limit(std::uint64_t commands) { command_limit_ = commands; }

  // The service objects of the command families, found by type.
  CommandServices& services() { return services_; }
  // The message window the task pass runs the display step of (null: none).
  void attach_message_window(MessageWindow& window) { message_window_ = &window; }
  MessageWindow* message_window() { return message_window_; }

  // The input table the input system variables read and write (none: 0).
  void attach_input(input::InputDevices& devices) { input_ = &devices; }
  // LET on an input system variable (144-414).
  void set_input_value(std::uint32_t v, std::uint64_t e, std::int64_t value);

  // ---- state read by handlers
  CompiledProgram& program() { return program_; }
  Messages& messages() { return messages_; }
  InterpreterHost& host() { return host_; }
  Evaluator& evaluator() { return evaluator_; }
  VariableStore& variables() { return variables_; }
  SystemFacts& facts() { return facts_; }
  EngineSettings& settings() { return settings_; }
  PlayTimers& timers() { return timers_; }
  image::ObjectTrees& trees() { return trees_; }
  TaskRecord& task() { return *task_; }
  image::ObjectNode& task_node() { return *node_; }
  std::int32_t command_index() const { return command_index_; }
  const CommandRecord& command() const {
    return task_->script->commands[static_cast<std::size_t>(command_index_)];
  }
  // By position, or nullptr.
  const ArgumentRecord* argument(std::size_t position) const {
    const CommandRecord& cmd = command();
    if (position >= cmd.argument_count) return nullptr;
    const std::size_t index = std::size_t{cmd.first_argument} + position;
    const auto& args = task_->script->arguments;
    return index < args.size() ? &args[index] : nullptr;
  }
  // The argument's expression bytes; nullopt after 900050 when its kind or
  // its place in the expression section is damaged.
  std::optional<ExpressionBytes> expression(const ArgumentRecord& arg, bool check_kind = true) {
    const std::vector<std::uint8_t>& data = task_->script->expression_data;
    if (arg.offset > data.size() || arg.length > data.size() - arg.offset ||
        (check_kind && (arg.evaluator_kind < 1 || arg.evaluator_kind > 4))) {
      report_damaged_command();
      return std::nullopt;
    }
    return ExpressionBytes(data.data() + arg.offset, arg.length);
  }
  // Where the compact forms of the argument's expression are kept (an
  // argument record of the current script).
  CompactSite compact_site(const ArgumentRecord& arg) const {
    const ScriptRecord& script = *task_->script;
    return {&script.compact, static_cast<std::uint32_t>(&arg - script.arguments.data())};
  }
  // Scratch text of handlers that evaluate an argument themselves.
  std::string& scratch_text() { return text_scratch_; }
  // The random generator of MATH: the engine's (use_random), else the
  // interpreter's own, seeded with the standard default until reseeded.
  std::mt19937& random() { return *random_; }
  void use_random(std::mt19937& generator) { random_ = &generator; }
  // 900050: the command's records are damaged.
  void report_damaged_command();
  // 101600: nesting of `slot`'s blocks would reach 64.
  Step report_too_deep(std::uint8_t slot);
  // 101300: the command being run without an enclosing `opener` block.
  Step report_no_block(std::uint8_t opener);
  ValueSlots& slots() { return slots_; }
  bool quitting() const { return quit_flag_.load() != 0; }
  void set_quit() { quit_flag_ = 1; }

  // Decodes the arguments of the command being run against its slot's
  // definition (checks included); false after a message.
  bool decode_arguments() { return decode(false); }
  bool decode_call_arguments() { return decode(true); }
  std::string_view command_name(std::uint8_t slot) const;

  // Switches `task` to script n (loaded on first use); false after a message.
  bool switch_script(TaskRecord& task, std::uint32_t n);
  // Sets the next command of the current task, checked against the script.
  bool jump_to(std::int64_t target) {
    if (target < 0 || static_cast<std::uint64_t>(target) >= task_->script->commands.size())
      return report_bad_target();
    task_->next_index = static_cast<std::int32_t>(target);
    return true;
  }
  // The label's record, or nullptr after 108180 naming it.
  const Label* find_label_or_report(std::string_view name);
  // Makes `label` the current task's position (script switch included).
  bool go_to_label(TaskRecord& task, const Label& label);

  // ---- tasks
  TaskRecord* record_of(image::ObjectNode& node);
  TaskRecord& create_task(image::ObjectNode& node);
  // Unlinks the node; it and its records are freed after the pass.
  void remove_task(image::ObjectNode& node);
  std::uint32_t script_count() const {
    return static_cast<std::uint32_t>(program_.scripts().count());
  }

  // SystemVariableSource
  std::int64_t system_integer(std::uint32_t v, std::uint64_t e) override;
  double system_real(std::uint32_t v, std::uint64_t e) override;
  void system_text(std::uint32_t v, std::uint64_t e, std::string& out) override;
  // PositionSource
  std::optional<ScriptPosition> current_position() const override;

 private:
  void run_task_tree(image::ObjectNode& parent);
  void run_turn(image::ObjectNode& node, TaskRecord& task);
  bool waiting(TaskRecord& task);
  bool wait_while_paused();
  bool report_bad_target();  // 900050, false
  bool decode(bool call);
  const Handler* handlers_for(std::uint32_t script);
  void free_removed();
  std::int64_t input_value(std::uint32_t v, std::uint64_t e) const;
  std::int64_t call_value(std::uint32_t v, std::uint64_t e);

  CompiledProgram& program_;
  Messages& messages_;
  InterpreterHost& host_;
  image::ObjectTrees& trees_;
  std::atomic<std::uint8_t>& quit_flag_;
  VariableStore variables_;
  Evaluator evaluator_;
  ValueSlots slots_;
  SystemFacts facts_;
  EngineSettings settings_;
  PlayTimers timers_;
  std::array<Handler, qbn::kCommandSlots> table_{};
  std::vector<std::vector<Handler>> handlers_;  // by script number, built on first use
  std::unordered_map<const image::ObjectNode*, std::unique_ptr<TaskRecord>> records_;
  std::vector<image::ObjectNode*> removed_;

  TaskRecord* task_ = nullptr;
  image::ObjectNode* node_ = nullptr;
  std::int32_t command_index_ = 0;
  std::uint64_t command_limit_ = UINT64_MAX;
  input::InputDevices* input_ = nullptr;
  CommandServices services_;
  MessageWindow* message_window_ = nullptr;
  std::string text_scratch_;
  std::mt19937 own_random_;
  std::mt19937* random_ = &own_random_;
};

}  // namespace mireta::vm
