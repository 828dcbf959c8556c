// Script loading (read + descramble + split + label resolution) of a synthetic
// 1,000-script set against a plain read of the same files; label lookup
// through the hash buckets against std::unordered_map.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/messages.h"
#include "platform/message_sink.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/qbn_writer.h"
#include "vm/labels.h"
#include "vm/script_file.h"

namespace {

namespace w = mireta::qbn_writer;
constexpr std::uint32_t kKey = 0x5A3C96E1;
constexpr int kScripts = 1000;
// Every tenth command of a script is a jump and the other nine are assignments, so each file holds
// 100 jumps and 900 code-54 commands.
constexpr int kCommandsPerScript = 1000;  // about 50 KB per file, 50 MB in all

// The same names are used for the jump targets, the 1,000 labels of ScriptSet and the 100,000 of
// NameSet, so every jump and every lookup names a label that exists.
std::string label_name(int i) {
  return "LABEL_" + std::to_string(i);
}

w::ScriptFile synthetic_script(int n) {
  w::ScriptFile file;
  for (int c = 0; c < kCommandsPerScript; ++c) {
    if (c % 10 == 0) {
      // The target is (n * 7 + c) % 1000. For script 3, command 20 it is (21 + 20) % 1000 = 41, so
      // LABEL_41; it always falls among the 1,000 labels written below.
      file.commands.push_back(w::jump_command(label_name((n * 7 + c) % 1000)));
      continue;
    }
    // The two arguments are variable 1000 and the expression c * 3, assembled with both operands
    // before the operator.
    w::CommandEntry cmd{54, 0, static_cast<std::uint32_t>(c), {}, std::nullopt};
    cmd.arguments.push_back(
        {0, 1, 0, w::ExpressionAssembler().variable(1000).bytes(), std::nullopt, std::nullopt});
    cmd.arguments.push_back({1, 1, 0,
                             w::ExpressionAssembler().int_number(c).int_number(3).op('*').bytes(),
                             std::nullopt, std::nullopt});
    file.commands.push_back(cmd);
  }
  return file;
}

struct ScriptSet {
  // The files are written into this folder under the system temporary directory; a later run
  // writes over them and nothing here removes them.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "mireta_vm_bench";
  mireta::vm::LabelTable labels;
  // Sum of the written file sizes, so both reading benchmarks report bytes per second over the
  // same amount.
  std::size_t total_bytes = 0;

  ScriptSet() {
    std::filesystem::create_directories(folder);
    for (int n = 0; n < kScripts; ++n) {
      // Written with kKey, the key BM_LoadScripts passes back to parse_script_file.
      w::Bytes bytes = w::write_script_file(synthetic_script(n), kKey);
      total_bytes += bytes.size();
      // The temporary stream is closed at the end of this statement, so each file is complete on
      // disk before the next is written.
      std::ofstream(path(n), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    w::LabelFile file;
    for (int i = 0; i < 1000; ++i) file.labels.push_back({label_name(i), 0, 0, 0, 0, std::nullopt});
    mireta::platform::RecordingMessageSink sink;
    std::atomic<std::uint8_t> quit{0};
    mireta::Messages messages(sink, quit);
    // The table comes from writing a label file and parsing it back, so it is built the same way
    // the loader builds its own.
    labels = *mireta::vm::parse_labels(w::write_label_file(file), messages);
  }
  std::filesystem::path path(int n) const { return folder / ("qst" + std::to_string(n) + ".qbn"); }
};

const ScriptSet& script_set() {
  // Built on the first call, which each benchmark makes before its timed loop, so writing the
  // 1,000 files is never timed.
  static const ScriptSet set;
  return set;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read through stream iterators; a file that cannot be opened gives an empty
  // vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void BM_PlainRead(benchmark::State& state) {
  const ScriptSet& set = script_set();
  for (auto _ : state) {
    for (int n = 0; n < kScripts; ++n) benchmark::DoNotOptimize(read_file(set.path(n)));
  }
  // One iteration reads all kScripts files, so the bytes per iteration are total_bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.total_bytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadScripts(benchmark::State& state) {
  const ScriptSet& set = script_set();
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  for (auto _ : state) {
    for (int n = 0; n < kScripts; ++n) {
      auto script = mireta::vm::parse_script_file(read_file(set.path(n)), kKey, "s", messages);
      // Resolving against the shared table puts label resolution inside the timed load.
      mireta::vm::resolve_labels(*script, set.labels);
      benchmark::DoNotOptimize(script);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.total_bytes));
}
BENCHMARK(BM_LoadScripts)->Unit(benchmark::kMillisecond);

struct NameSet {
  std::vector<std::string> names;
  mireta::vm::LabelTable table;
  std::unordered_map<std::string, int> map;
  NameSet() {
    w::LabelFile file;
    for (int i = 0; i < 100000; ++i) {
      names.push_back(label_name(i));
      file.labels.push_back({names.back(), 0, 0, 0, 0, std::nullopt});
    }
    mireta::platform::RecordingMessageSink sink;
    std::atomic<std::uint8_t> quit{0};
    mireta::Messages messages(sink, quit);
    table = *mireta::vm::parse_labels(w::write_label_file(file), messages);
    // The map stores each name with its position in the table, so both structures hold the same
    // 100,000 names.
    for (std::size_t i = 0; i < table.size(); ++i) map.emplace(table[i].name, static_cast<int>(i));
  }
};

const NameSet& name_set() {
  static const NameSet set;
  return set;
}

void BM_LabelLookupBuckets(benchmark::State& state) {
  const NameSet& set = name_set();
  std::size_t i = 0;
  // The index cycles through the names in order, so every lookup hits; the map benchmark below
  // uses the same sequence.
  for (auto _ : state) benchmark::DoNotOptimize(set.table.find(set.names[i++ % set.names.size()]));
}
BENCHMARK(BM_LabelLookupBuckets);

void BM_LabelLookupUnorderedMap(benchmark::State& state) {
  const NameSet& set = name_set();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(set.map.find(set.names[i++ % set.names.size()]));
}
BENCHMARK(BM_LabelLookupUnorderedMap);

}  // namespace
