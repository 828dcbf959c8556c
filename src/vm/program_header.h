// qst.qbn: the engine-version check and the size of the variable table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/messages.h"

namespace mireta::vm {

// Variables are addressed by 16-bit numbers in declarations and expressions,
// so a table beyond this many records could never be used.
inline constexpr std::uint32_t kMaxVariableTableSize = 65536;

struct ProgramHeader {
  std::uint32_t highest_variable = 0;    // the table has highest_variable + 1 records
  std::uint32_t script_count_value = 0;  // reported to scripts as system variable 124
};

std::optional<ProgramHeader> parse_program_header(std::span<const std::uint8_t> file,
                                                  Messages& messages);

}  // namespace mireta::vm
