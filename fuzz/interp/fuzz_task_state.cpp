// Task-state texts given back to TASK: parsed, checked against the scripts
// and applied, or refused with the task unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "image/object_trees.h"
#include "platform/message_sink.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/minimal_game.h"
#include "vm/interpreter.h"
#include "vm/task_state_text.h"

namespace {

using namespace mireta;

struct Host final : vm::InterpreterHost {
  std::uint64_t counter = 0;
  std::uint32_t now_ms() override { return 0; }
  std::uint64_t frame_counter_a() override { return counter; }
  std::uint64_t frame_counter_b() override { return counter; }
  void request_run_again() override {}
  void set_restart(bool) override {}
};

// Script 0: TASK state=$1000 on the current task, then two WAITs; the rest
// of the commands give restored positions something to land on.
std::map<std::string, std::vector<std::uint8_t>> game() {
  qbn_writer::MinimalGameOptions o;
  o.commands = qbn_writer::standard_command_definitions();
  qbn_writer::ExpressionAssembler state;
  state.variable(1000);
  qbn_writer::ExpressionAssembler one;
  one.byte_number(1);
  qbn_writer::CommandEntry task{93, 0, 1, {{35, 3, 0, state.bytes()}}, std::nullopt};
  qbn_writer::CommandEntry wait{102, 0, 2, {{0, 1, 0, one.bytes()}}, std::nullopt};
  o.scripts = {
      qbn_writer::ScriptFile{{task, wait, wait, wait, qbn_writer::jump_command("SYSTEM_START")}}};
  qbn_writer::DeclarationEntry text;
  text.variable = 1000;
  text.value_type = 3;
  text.text_expression = qbn_writer::text_expression("");
  o.declarations = {text};
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (auto& [name, bytes] : qbn_writer::minimal_game_files(o)) files[name] = bytes;
  return files;
}

// One engine for the whole process: the program is loaded once and the
// object trees (a small screen) and the interpreter are made once; between
// inputs the program, the interpreter and the messages go back to their
// start-up state.
class World {
 public:
  World()
      : files_(game()),
        program_([this](std::string_view name) { return read(name); }, messages_,
                 qbn_writer::MinimalGameOptions{}.script_key) {
    if (!trees_.create(64, 48, messages_)) std::abort();
    interpreter_ = std::make_unique<vm::Interpreter>(program_, messages_, host_, trees_, quit_);
    if (!program_.load_all()) std::abort();
  }

  void run(const std::string& text) {
    sink_.shown.clear();
    quit_ = 0;
    messages_.start_new_run();
    host_.counter = 0;
    vm::Interpreter& interpreter = *interpreter_;
    if (!interpreter.restart() || !program_.restart()) return;
    interpreter.start_system(program_.labels()[0]);
    interpreter.variables().table()[1000].texts.at(0) = text;
    interpreter.set_command_limit(200);
    for (int frame = 0; frame < 4 && quit_ == 0; ++frame) {
      ++host_.counter;
      interpreter.run_pass();
    }
  }

 private:
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) const {
    auto it = files_.find(std::string(name));
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, std::vector<std::uint8_t>> files_;
  platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  Messages messages_{sink_, quit_};
  vm::CompiledProgram program_;
  image::ObjectTrees trees_;
  Host host_;
  std::unique_ptr<vm::Interpreter> interpreter_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto state = vm::parse_task_state(text)) {
    vm::TaskRecord task;
    (void)vm::write_task_state(task, state->script_name);
  }
  static World world;
  world.run(text);
  return 0;
}
