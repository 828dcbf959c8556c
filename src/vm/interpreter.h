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
#include "vm/compiled_program.h"
#include "vm/evaluator.h"
#include "vm/interpreter_state.h"
#include "vm/task_record.h"
#include "vm/value_slots.h"
#include "vm/variable_access.h"

// What the layer commands (a floor above) use; the interpreter only carries it.
namespace mireta::commands {
struct ImageCommandServices;
struct SaveServices;
struct SoundServices;
}  // namespace mireta::commands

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

class Interpreter final : public SystemVariableSource, public PositionSource {
 public:
  Interpreter(CompiledProgram& program, Messages& messages, InterpreterHost& host,
              image::ObjectTrees& trees, std::atomic<std::uint8_t>& quit_flag);
  ~Interpreter() override;
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Evaluates the initial texts of declarations (CompiledProgram::set_text_evaluator).
  TextEvaluator declaration_text_evaluator();
  // Makes the task SYSTEM (the leaf "SYSTEM" of the task tree) start at the label.
  bool start_system(const Label& start);
  // One script pass over the task tree; removed tasks are freed afterwards.
  void run_pass();
  void set_handler(std::size_t slot, Handler run) { table_.at(slot) = run; }
  Handler handler(std::size_t slot) const { return table_.at(slot); }
  // Stops the program (quit flag) after this many more commands; for runs of
  // untrusted scripts in tools and fuzzing.
  void set_command_limit(std::uint64_t commands) { command_limit_ = commands; }

  // What the image commands use beyond the trees (image_commands.h); null: none.
  void attach_image_services(commands::ImageCommandServices& services) {
    image_services_ = &services;
  }
  commands::ImageCommandServices* image_services() { return image_services_; }
  // What the save commands keep between calls (save_commands.h); null: none.
  void attach_save_services(commands::SaveServices& services) { save_services_ = &services; }
  commands::SaveServices* save_services() { return save_services_; }
  // What the sound commands reach (sound_commands.h); null: sound is off.
  void attach_sound_services(commands::SoundServices& services) { sound_services_ = &services; }
  commands::SoundServices* sound_services() { return sound_services_; }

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
  const CommandRecord& command() const;
  const ArgumentRecord* argument(std::size_t position) const;  // by position, or nullptr
  // The argument's expression bytes; nullopt after 900050 when its kind or
  // its place in the expression section is damaged.
  std::optional<ExpressionBytes> expression(const ArgumentRecord& arg, bool check_kind = true);
  // Scratch text of handlers that evaluate an argument themselves.
  std::string& scratch_text() { return text_scratch_; }
  // The random generator of MATH: the engine's (use_random), else the
  // interpreter's own, seeded with the standard default until reseeded.
  std::mt19937& random() { return *random_; }
  void use_random(std::mt19937& generator) { random_ = &generator; }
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
  bool jump_to(std::int64_t target);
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
  Step dispatch();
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
  commands::ImageCommandServices* image_services_ = nullptr;
  commands::SaveServices* save_services_ = nullptr;
  commands::SoundServices* sound_services_ = nullptr;
  std::string text_scratch_;
  std::mt19937 own_random_;
  std::mt19937* random_ = &own_random_;
};

}  // namespace mireta::vm
