// The state of one script task: run switches, waits, the current script and
// the conditional, call and loop stacks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mireta::vm {

struct ScriptRecord;
class Interpreter;
// What a command handler tells the dispatcher.
enum class Step : std::uint8_t {
  kNext,   // go on with the task's next command in this turn
  kWait,   // end the task's turn without an error (it waits, or it has ended)
  kError,  // a message was shown; end the task's turn
};
using Handler = Step (*)(Interpreter&);

// kNext when `ok`, else kError (what failed has shown its message).
constexpr Step next_or_error(bool ok) {
  return ok ? Step::kNext : Step::kError;
}

inline constexpr int kMaxDepth = 64;
inline constexpr int kCallValues = 16;

struct ConditionalEntry {
  std::uint8_t saved_loop_depth = 0;
  std::int32_t if_index = 0;
  std::int32_t end_target = 0;
};

struct LoopEntry {
  std::uint8_t saved_conditional_depth = 0;
  std::int32_t body_start = 0;
  std::int32_t end_target = 0;
  std::int64_t counter = 0;
  std::int64_t count = 0;
};

// Values of one kind passed by CALL or returned by RETURN.
template <typename T>
struct CallValues {
  std::uint8_t count = 0;
  std::array<std::uint8_t, kCallValues> given{};
  std::array<T, kCallValues> values{};
};

struct CallFrame {
  std::uint8_t saved_conditional_depth = 0;
  std::uint8_t saved_loop_depth = 0;
  std::int32_t return_index = 0;
  std::uint16_t return_script = 0;
  std::uint32_t call_line = 0;
  CallValues<std::int64_t> integer_parameters;
  CallValues<double> real_parameters;
  CallValues<std::string> text_parameters;
  CallValues<std::int64_t> integer_results;
  CallValues<double> real_results;
  CallValues<std::string> text_results;
};

struct TaskRecord {
  std::uint64_t last_run_stamp = 0;
  std::uint8_t system = 0;
  std::uint8_t message_wait = 0;
  std::uint8_t run_switch_a = 1;
  std::uint8_t run_switch_b = 1;
  std::int32_t wait_frames = 0;
  std::uint32_t wait_deadline = 0;
  std::int32_t next_index = 0;
  std::uint32_t last_line = 0;  // line of the command executed last

  // The current script and its resolved handlers.
  const ScriptRecord* script = nullptr;
  const Handler* handlers = nullptr;
  std::uint16_t script_number = 0;

  std::array<std::int32_t, 2> message_block{};
  int conditional_depth = 0;
  int call_depth = 0;
  int loop_depth = 0;
  std::array<ConditionalEntry, kMaxDepth> conditionals{};
  std::array<LoopEntry, kMaxDepth> loops{};
  std::array<std::unique_ptr<CallFrame>, kMaxDepth> frames{};

  std::array<std::int64_t, kCallValues> integer_parameters{};
  std::array<double, kCallValues> real_parameters{};
  std::array<std::string, kCallValues> text_parameters{};

  CallFrame& frame(int depth) {
    auto& f = frames[static_cast<std::size_t>(depth)];
    if (!f) f = std::make_unique<CallFrame>();
    return *f;
  }
};

}  // namespace mireta::vm
