// The evaluator over arbitrary expression bytes. The first byte picks the
// entry point and the modes; the rest is the expression.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_sink.h"
#include "vm/evaluator.h"

namespace {

struct Setup {
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages{sink, quit};
  mireta::vm::VariableTable table{1100};
  mireta::vm::VariableStore store{table, messages};
  mireta::vm::Evaluator ev{store, messages};

  Setup() {
    using mireta::vm::Variable;
    Variable& grid = table[1000];
    grid.dimension_count = 2;
    grid.dimensions = {10, 20};
    mireta::vm::set_whole_integer(grid, 3, messages);
    Variable& reals = table[1001];
    reals.dimension_count = 1;
    reals.dimensions = {4};
    mireta::vm::set_whole_real(reals, 1.5, messages);
    mireta::vm::set_whole_text(table[1002], "abc", messages);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Setup s;  // the evaluator keeps its buffers between runs, as in the engine
  const std::uint8_t mode = data[0];
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  s.ev.set_load_mode((mode & 0x10) != 0);
  s.ev.set_declaration_mode((mode & 0x20) != 0);
  const std::uint8_t kind = static_cast<std::uint8_t>((mode & 3) + 1);
  std::string out;
  switch ((mode >> 2) & 3) {
    case 0:
      s.ev.integer(bytes, kind);
      break;
    case 1:
      s.ev.real(bytes, kind);
      break;
    case 2:
      s.ev.always_real(bytes);
      break;
    default:
      s.ev.text(bytes, kind, out);
      break;
  }
  s.ev.clear_load_error();
  return 0;
}
