// What the file, clipboard and dialog commands share: their services, the
// name form they use and the reads of script-named files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/system_commands.h"

namespace mireta::commands {

SystemServices* system_services(vm::Interpreter& in);

// ASCII letters lower-cased and '/' taken as '\'; the second byte of a
// double-byte character is left alone. Dot segments stay.
std::string simple_normal_name(std::string_view name);

// The whole file a script names, found in the usual trial order; nullopt
// after 104060 (not found), 901040 (a pack cannot be opened) or the read's
// own message.
std::optional<std::vector<std::uint8_t>> read_script_file(vm::Interpreter& in,
                                                          const resource::Resources& resources,
                                                          const std::string& name);

}  // namespace mireta::commands
