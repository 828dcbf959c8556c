// A whole compiled script made from arbitrary bytes, run for a bounded number
// of commands over a few frames. The bytes give commands (opcode, auxiliary
// word, arguments with keyword, kind, operator and expression bytes), so
// every field the loader and the interpreter check comes from the input.
// Each input runs twice, through the expressions' compact form and from their
// bytes; both runs must end with the same variables and messages.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Reals are the same when their bits are, or when both are not numbers.
bool same_reals(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  }
  return true;
}

bool same_variables(const vm::VariableTable& a, const vm::VariableTable& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t v = 0; v < a.size(); ++v) {
    const vm::Variable& x = a[v];
    const vm::Variable& y = b[v];
    if (x.kind != y.kind || x.value_type != y.value_type ||
        x.dimension_count != y.dimension_count || x.dimensions != y.dimensions ||
        x.element_count != y.element_count || x.integers != y.integers || x.texts != y.texts ||
        !same_reals(x.reals, y.reals))
      return false;
  }
  return true;
}

bool same_messages(const std::vector<platform::DialogRequest>& a,
                   const std::vector<platform::DialogRequest>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].number != b[i].number || a[i].text != b[i].text) return false;
  return true;
}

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

// One engine for the whole process: the program is loaded once from the
// compiled data files of a small game held in memory (script 0 is each
// input's), and the object trees and the interpreter are made once. Between
// runs the program, the interpreter and the messages go back to their
// start-up state, so an input costs only its own commands.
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
    if (!trees_.create(kScreenWidth, kScreenHeight, messages_)) std::abort();
    interpreter_ = std::make_unique<vm::Interpreter>(*program_, messages_, host_, trees_, quit_);
    program_->set_text_evaluator(interpreter_->declaration_text_evaluator());
    if (!program_->load_all()) std::abort();
  }

  void set_script(const qbn_writer::ScriptFile& script) {
    files_[script_name_] = qbn_writer::write_script_file(script, options_.script_key);
  }

  // Runs the script set last as script 0 from the program's start, through
  // the expressions' compact form and from their bytes; false when the two
  // runs end with different variables or messages.
  bool both_forms_agree() {
    run(true);
    first_variables_ = program_->variables();  // into the storage of the last input's
    first_messages_ = sink_.shown;
    run(false);
    return same_variables(first_variables_, program_->variables()) &&
           same_messages(first_messages_, sink_.shown);
  }

 private:
  void run(bool compact) {
    sink_.shown.clear();
    quit_ = 0;
    messages_.start_new_run();
    host_.now = 0;
    host_.counter = 0;
    vm::Interpreter& interpreter = *interpreter_;
    interpreter.evaluator().set_compact_enabled(compact);
    if (interpreter.restart() && program_->restart()) {
      const std::int32_t start = program_->find_label("SYSTEM_START");
      if (start >= 0 &&
          interpreter.start_system(program_->labels()[static_cast<std::size_t>(start)])) {
        interpreter.set_command_limit(2000);
        for (int frame = 0; frame < 8 && quit_ == 0; ++frame) {
          ++host_.counter;
          interpreter.run_pass();
          host_.now += 16;
        }
      }
    }
  }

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
  image::ObjectTrees trees_;
  Host host_;
  std::unique_ptr<vm::Interpreter> interpreter_;
  vm::VariableTable first_variables_;
  std::vector<platform::DialogRequest> first_messages_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  Input in(data, size);
  qbn_writer::ScriptFile script;
  for (int i = 0; i < 40 && !in.empty(); ++i) script.commands.push_back(read_command(in));
  if (script.commands.size() < 3) return 0;
  world.set_script(script);
  if (!world.both_forms_agree()) std::abort();
  return 0;
}
