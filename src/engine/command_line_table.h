// The nine-entry command-line table scripts and start-up read: entry 0 the
// program name, entries 1-8 the arguments, the rest empty strings, so entry 1
// can always be compared.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mireta {

struct CommandLineTable {
  static constexpr std::size_t kMaxArguments = 8;
  std::array<std::string, kMaxArguments + 1> entries;
  std::size_t count = 0;  // arguments after the program name, at most 8

  const std::string& argument(std::size_t i) const { return entries[i]; }
};

// `program_and_args` holds the program name first; arguments past the eighth are dropped.
CommandLineTable make_command_line_table(const std::vector<std::string>& program_and_args);

enum class CommandLineOption { kNone, kSettingsTool, kInfo };

// The option that argument 1 asks for: "/qscfg" or "/info", compared case-blind.
CommandLineOption option_from_argument(std::string_view argument1);

}  // namespace mireta
