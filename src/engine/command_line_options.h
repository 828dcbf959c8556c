// Parsing of the program's command line:
//   mireta [OPTIONS] GAME_DIR [GAME_ARGS...]
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_options.h"

namespace mireta {

enum class CommandLineAction { kRun, kHelp, kVersion, kUsageError };

struct ParsedCommandLine {
  CommandLineAction action = CommandLineAction::kRun;
  EngineOptions options;
  std::string error;  // for kUsageError
};

// `args` excludes the program name. The environment's MIRETA_SCRIPT_KEY is
// passed in so that the option can override it.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args,
                                     const std::optional<std::string>& env_script_key);

// "5A3C96E1" or "0x5A3C96E1": exactly eight hexadecimal digits.
std::optional<std::uint32_t> parse_script_key(std::string_view text);

std::string usage_text();

}  // namespace mireta
