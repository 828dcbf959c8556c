// Building the command-line table and reading its option.
#include "engine/command_line_table.h"

#include <algorithm>

#include "base/sjis.h"

namespace mireta {

// Copies at most nine strings, the program name and eight arguments; entries past n keep their
// empty strings.
CommandLineTable make_command_line_table(const std::vector<std::string>& program_and_args) {
  CommandLineTable table;
  std::size_t n = std::min(program_and_args.size(), table.entries.size());
  std::copy_n(program_and_args.begin(), n, table.entries.begin());
  // n - 1 drops the program name: {"mireta", "/info"} gives count 1, and an empty vector gives 0
  // instead of wrapping.
  table.count = n == 0 ? 0 : n - 1;
  return table;
}

CommandLineOption option_from_argument(std::string_view argument1) {
  if (sjis::equal_ignoring_ascii_case(argument1, "/qscfg")) return CommandLineOption::kSettingsTool;
  if (sjis::equal_ignoring_ascii_case(argument1, "/info")) return CommandLineOption::kInfo;
  return CommandLineOption::kNone;
}

}  // namespace mireta
