// A complete, loadable qsbin folder: every compiled data file, script 0
// starting with the label "SYSTEM_START".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/command_slots.h"
#include "mireta_config.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::qbn_writer {

struct MinimalGameOptions {
  std::uint32_t script_key = config::kDefaultScriptKey;
  ConfigFile config;
  std::vector<CommandSpec> commands = standard_command_names();
  // Script n is scripts[n]; the default script 0 is a single QUIT command.
  std::vector<ScriptFile> scripts = {
      ScriptFile{{CommandEntry{qbn::kSlotQuit, 0, 1, {}, std::nullopt}}}};
  // Labels besides "SYSTEM_START" (script 0, command 0).
  std::vector<LabelEntry> labels;
  // Declarations besides those of the system variables.
  std::vector<DeclarationEntry> declarations;
  std::vector<std::pair<std::uint32_t, std::string>> messages;
  std::uint32_t highest_variable = 1999;
};

// (name as the engine asks for it, e.g. "qsbin\qst00000.qbn", file bytes).
std::vector<std::pair<std::string, Bytes>> minimal_game_files(const MinimalGameOptions& options);

// Writes the files below folder/qsbin (lower-case names); false on an I/O error.
bool write_minimal_game(const std::filesystem::path& folder,
                        const MinimalGameOptions& options = {});

// Writes `bytes` to a temporary file next to `path` and renames it over `path`.
bool write_file_atomically(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace mireta::qbn_writer
