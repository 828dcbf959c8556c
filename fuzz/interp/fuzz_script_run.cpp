// A whole compiled script made from arbitrary bytes, run for a bounded number
// of commands over a few frames. The bytes give commands (opcode, auxiliary
// word, arguments with keyword, kind, operator and expression bytes), so
// every field the loader and the interpreter check comes from the input.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "image/object_trees.h"
#include "platform/message_sink.h"
#include "qbn_writer/minimal_game.h"
#include "vm/interpreter.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  qbn_writer::MinimalGameOptions options;
  options.commands = qbn_writer::standard_command_definitions();
  options.highest_variable = 1100;
  options.labels = {{"L1", 1, 0, 0, 0}, {"L2", 2, 0, 1, 1}};
  qbn_writer::ScriptFile script;
  for (int i = 0; i < 40 && !in.empty(); ++i) script.commands.push_back(read_command(in));
  if (script.commands.size() < 3) return 0;
  options.scripts = {script};
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (auto& [name, bytes] : qbn_writer::minimal_game_files(options)) files[name] = bytes;

  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages(sink, quit);
  auto reader = [&files](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    auto it = files.find(std::string(name));
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  vm::CompiledProgram program(reader, messages, options.script_key);
  image::ObjectTrees trees;
  trees.create(640, 480, messages);
  Host host;
  vm::Interpreter interpreter(program, messages, host, trees, quit);
  program.set_text_evaluator(interpreter.declaration_text_evaluator());
  if (!program.load_all()) return 0;
  if (!interpreter.start_system(
          program.labels()[static_cast<std::size_t>(program.find_label("SYSTEM_START"))]))
    return 0;
  interpreter.set_command_limit(2000);
  for (int frame = 0; frame < 8 && quit == 0; ++frame) {
    ++host.counter;
    interpreter.run_pass();
    host.now += 16;
  }
  return 0;
}
