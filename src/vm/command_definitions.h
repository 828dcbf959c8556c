// qsc.qbn: the command definitions of the 119 command slots, the texts of the
// C library's error numbers and the key map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/qbn_format.h"

namespace mireta::vm {

enum class ArgumentType : std::uint8_t { kInteger = 0, kText = 1, kRaw = 2 };

struct ArgumentDefinition {
  std::string name;
  std::uint8_t type = 0;        // ArgumentType value as stored
  std::uint8_t check_code = 0;  // range check applied when decoding
};

// One command slot; the keyword index of an argument is its position.
struct CommandDefinition {
  std::string name;
  std::vector<ArgumentDefinition> arguments;
};

struct CommandDefinitions {
  std::array<CommandDefinition, qbn::kCommandSlots>
      slots;                             // slots the file leaves out have no arguments
  std::vector<std::string> errno_texts;  // error numbers 0..36
  std::array<std::uint8_t, qbn::kKeyMapSize> key_map{};  // key number -> input-table entry
};

// Definitions beyond slot 118 are read past and ignored.
std::optional<CommandDefinitions> parse_command_definitions(std::span<const std::uint8_t> file,
                                                            Messages& messages);

}  // namespace mireta::vm
