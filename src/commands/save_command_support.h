// What SAVE_DATA and LOAD_DATA share: save-file names, range guards on
// block, slot and variable numbers, and the save folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/save_commands.h"

namespace mireta::commands {

inline constexpr std::int64_t kSnapshotSlot = 99999;

// LOAD_DATA's keywords; SAVE_DATA takes the same ones and its kind switches
// after them.
namespace data_keywords {
enum Keyword : std::size_t {
  kFile = 0,
  kSlot = 1,
  kBlock = 2,
  kVariable = 3,
  kLayer = 4,
  kLayerNumber = 5,
};
}  // namespace data_keywords

// Keyword k's save-file name: ASCII letters lower-cased, '/' taken as '\',
// at most 32 bytes and without a folder, ".sd" appended when missing.
// nullopt after kSaveNameTooLong or kSaveNameHasFolder.
std::optional<std::string> save_file_name(vm::Interpreter& in, std::size_t k);
// The native path of a checked save-file name in the save folder.
std::string save_file_path(const SaveServices& services, const std::string& name);

SaveServices* save_services(vm::Interpreter& in);

// Keyword k's value must lie in [low, high]; else kArgumentOutOfRange naming
// the command, the keyword, the value and the range, and false.
bool check_range(vm::Interpreter& in, std::uint8_t slot, std::size_t k, std::int64_t low,
                 std::int64_t high);
// Keyword k's variable must be a script variable (not a system variable) of
// the table; else kArgumentOutOfRange with the script variables' range.
bool check_script_variable(vm::Interpreter& in, std::uint8_t slot, std::size_t k);

}  // namespace mireta::commands
