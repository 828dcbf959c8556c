// The task-state text: a task's block stacks, call return points, next
// command and script, written as letters so scripts can keep it in a text
// variable (and in save data).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/task_record.h"

namespace mireta::vm {

struct TaskState {
  std::vector<ConditionalEntry> conditionals;
  struct Frame {
    std::uint8_t saved_conditional_depth = 0;
    std::uint8_t saved_loop_depth = 0;
    std::int32_t return_index = 0;
    std::uint16_t return_script = 0;
  };
  std::vector<Frame> frames;
  std::vector<LoopEntry> loops;  // counter and count sign-extended from 32 bits
  std::int32_t message_block = 0;
  std::int32_t next_index = 0;
  std::string script_name;
};

inline constexpr std::size_t kMaxStateScriptName = 262;

// The text of `task`, whose current script is called `script_name`.
std::string write_task_state(const TaskRecord& task, std::string_view script_name);

// Parses and checks the structure (header, depths below 64, letters, exact
// length, name length). nullopt when anything is wrong.
std::optional<TaskState> parse_task_state(std::string_view text);

}  // namespace mireta::vm
