// A whole compiled script made from arbitrary bytes, run for a bounded number
// of commands over a few frames. The bytes give commands (opcode, auxiliary
// word, arguments with keyword, kind, operator and expression bytes), so
// every field the loader and the interpreter check comes from the input.
// Each input runs twice, through the expressions' compact form and from their
// bytes; both runs must end with the same variables and messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/object_trees.h"
#include "platform/message_sink.h"
#include "qbn_writer/minimal_game.h"
#include "vm/interpreter.h"
#include "vm/variables.h"

namespace {

using namespace mireta;

class Input {
 public:
  Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool empty() const { return pos_ >= n_; }
  std::uint8_t byte() { return pos_ < n_ ? d_[pos_++] : 0; }
  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out;
    while (count-- > 0 && pos_ < n_) out.push_back(d_[pos_++]);
    return out;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

qbn_writer::CommandEntry read_command(Input& in) {
  qbn_writer::CommandEntry cmd;
  cmd.opcode = in.byte();
  cmd.aux = static_cast<std::uint16_t>(in.byte() | (in.byte() << 8));
  cmd.line = 1;
  const int count = in.byte() % 5;
  for (int a = 0; a < count; ++a) {
    qbn_writer::ArgumentEntry arg;
    arg.keyword = in.byte() % 50;
    arg.evaluator_kind = in.byte();
    arg.aux = in.byte();
    arg.expression = in.bytes(in.byte());
    const std::uint8_t target = in.byte();
    if (target & 0x80) arg.length = target & 0x7F;  // a block target in the length field
    cmd.arguments.push_back(arg);
  }
  return cmd;
}

struct Host final : vm::InterpreterHost {
  std::uint32_t now = 0;
  std::uint64_t counter = 0;
  std::uint32_t now_ms() override { return now; }
  std::uint64_t frame_counter_a() override { return counter; }
  std::uint64_t frame_counter_b() override { return counter; }
  void request_run_again() override {}
  void set_restart(bool) override {}
};

// A small screen: the scripts' layers have their own sizes, and a large
// start-up layer set would only cost time per input.
constexpr std::int32_t kScreenWidth = 64;
constexpr std::int32_t kScreenHeight = 48;

// One program for the whole process, loaded once from the compiled data
// files of a small game held in memory; script 0 is each input's. Between
// inputs the program and the messages are reset to their start-up state;
// the object trees and the interpreter are made anew (both small).
class World {
 public:
  World() {
    options_.commands = qbn_writer::standard_command_definitions();
    options_.highest_variable = 1100;
    options_.labels = {{"L1", 1, 0, 0, 0}, {"L2", 2, 0, 1, 1}};
    auto files = qbn_writer::minimal_game_files(options_);
    script_name_ = files.back().first;
    for (auto& [name, bytes] : files) files_[name] = std::move(bytes);
    program_ = std::make_unique<vm::CompiledProgram>(
        [this](std::string_view name) { return read(name); }, messages_, options_.script_key);
    image::ObjectTrees trees;
    trees.create(kScreenWidth, kScreenHeight, messages_);
    Host host;
    vm::Interpreter interpreter(*program_, messages_, host, trees, quit_);
    program_->set_text_evaluator(interpreter.declaration_text_evaluator());
    if (!program_->load_all()) std::abort();
  }

  // What a run leaves behind: every variable and every message.
  struct Outcome {
    std::string variables;
    std::vector<std::pair<std::uint32_t, std::string>> messages;
    bool operator==(const Outcome&) const = default;
  };

  void set_script(const qbn_writer::ScriptFile& script) {
    files_[script_name_] = qbn_writer::write_script_file(script, options_.script_key);
  }

  // Runs the script set last as script 0 from the program's start.
  Outcome run(bool compact) {
    sink_.shown.clear();
    quit_ = 0;
    messages_.start_new_run();
    image::ObjectTrees trees;
    Outcome out;
    if (!trees.create(kScreenWidth, kScreenHeight, messages_)) return out;
    Host host;
    vm::Interpreter interpreter(*program_, messages_, host, trees, quit_);
    interpreter.evaluator().set_compact_enabled(compact);
    program_->set_text_evaluator(interpreter.declaration_text_evaluator());
    if (program_->restart()) {
      const std::int32_t start = program_->find_label("SYSTEM_START");
      if (start >= 0 &&
          interpreter.start_system(program_->labels()[static_cast<std::size_t>(start)])) {
        interpreter.set_command_limit(2000);
        for (int frame = 0; frame < 8 && quit_ == 0; ++frame) {
          ++host.counter;
          interpreter.run_pass();
          host.now += 16;
        }
      }
    }
    out.variables = vm::variables_to_json(program_->variables());
    for (const auto& shown : sink_.shown) out.messages.emplace_back(shown.number, shown.text);
    return out;
  }

 private:
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

  qbn_writer::MinimalGameOptions options_;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
  std::string script_name_;
  platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  Messages messages_{sink_, quit_};
  std::unique_ptr<vm::CompiledProgram> program_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  Input in(data, size);
  qbn_writer::ScriptFile script;
  for (int i = 0; i < 40 && !in.empty(); ++i) script.commands.push_back(read_command(in));
  if (script.commands.size() < 3) return 0;
  world.set_script(script);
  if (!(world.run(true) == world.run(false))) std::abort();  // the two forms disagree
  return 0;
}
