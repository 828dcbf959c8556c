// The evaluator over arbitrary expression bytes. The first byte picks the
// entry point and the modes; the rest is the expression. Each input runs on
// two evaluators set up alike, one through the compact form and one from the
// bytes, which must agree on everything the evaluation gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_sink.h"
#include "vm/evaluator.h"

namespace {

struct Setup {
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages{sink, quit};
  // The table has 1,100 variables, so variables 1000..1002, set up below, exist.
  mireta::vm::VariableTable table{1100};
  mireta::vm::VariableStore store{table, messages};
  mireta::vm::Evaluator ev{store, messages};

  Setup() {
    using mireta::vm::Variable;
    // Variable 1000 is a 10 by 20 integer grid filled with 3, variable 1001 four reals of 1.5, and
    // variable 1002 the text "abc".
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

struct Outcome {
  std::int64_t integer = 0;
  double real = 0.0;
  std::optional<std::size_t> text_length;
  std::string text;
  bool ok = false;
  mireta::vm::VariableReference last;
  std::size_t index_count = 0;
  std::array<std::int64_t, mireta::vm::Evaluator::kMaxIndices> index_values{};
  std::vector<std::uint32_t> messages;
};

Outcome evaluate(Setup& s, std::uint8_t mode, std::span<const std::uint8_t> bytes, bool compact) {
  // The sink, the quit flag and the message run are reset, so the outcome holds only this
  // evaluation's messages and state.
  s.sink.shown.clear();
  s.quit = 0;
  s.messages.start_new_run();
  s.ev.set_load_mode((mode & 0x10) != 0);
  s.ev.set_declaration_mode((mode & 0x20) != 0);
  s.ev.set_compact_enabled(compact);
  mireta::vm::CompactScript forms;
  // Each call starts with an empty CompactScript at site 0.
  const mireta::vm::CompactSite site{&forms, 0};
  // The two low bits give a kind of 1..4.
  const std::uint8_t kind = static_cast<std::uint8_t>((mode & 3) + 1);
  Outcome o;
  // For example, mode 0x2D has its low bits 01 (kind 2), bits 2..3 set (the text entry) and 0x20
  // set (declaration mode on, load mode off).
  switch ((mode >> 2) & 3) {
    case 0:
      o.integer = s.ev.integer(bytes, kind, site);
      break;
    case 1:
      o.real = s.ev.real(bytes, kind, site);
      break;
    case 2:
      o.real = s.ev.always_real(bytes, site);
      break;
    default:
      o.text_length = s.ev.text(bytes, kind, o.text);
      break;
  }
  o.ok = s.ev.succeeded();
  o.last = s.ev.last_reference();
  o.index_count = s.ev.index_count();
  o.index_values = s.ev.index_values();
  for (const auto& shown : s.sink.shown) o.messages.push_back(shown.number);
  // The load error is cleared after it is recorded, because the static evaluators are used again
  // for the next input.
  s.ev.clear_load_error();
  return o;
}

bool same(const Outcome& a, const Outcome& b) {
  // Reals are compared bit for bit, so 0.0 and -0.0 differ, while any two NaNs count as equal.
  return a.integer == b.integer &&
         (std::memcmp(&a.real, &b.real, sizeof a.real) == 0 ||
          (std::isnan(a.real) && std::isnan(b.real))) &&
         a.text_length == b.text_length && a.text == b.text && a.ok == b.ok &&
         a.last.variable == b.last.variable && a.last.element == b.last.element &&
         a.last.whole == b.last.whole && a.index_count == b.index_count &&
         a.index_values == b.index_values && a.messages == b.messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The evaluators keep their buffers between runs, as in the engine.
  static Setup compact_side;
  // The two sides differ only in set_compact_enabled; each keeps its own table and buffers from
  // input to input.
  static Setup byte_side;
  const std::uint8_t mode = data[0];
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const Outcome a = evaluate(compact_side, mode, bytes, true);
  const Outcome b = evaluate(byte_side, mode, bytes, false);
  if (!same(a, b)) std::abort();  // the two forms disagree
  return 0;
}
