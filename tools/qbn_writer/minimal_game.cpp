/*
 * Builds the file set of a runnable game in memory and can write it to disk. Labels start with
 * SYSTEM_START and declarations start with the system variables, before the caller's own entries.
 * Seven fixed qsbin files are followed by one encoded file per script, and write_minimal_game
 * creates the qsbin folder and writes each file in turn.
 */
#include "qbn_writer/minimal_game.h"

#include "platform/files.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace mireta::qbn_writer {
namespace {

std::string script_name(std::size_t n) {
  char buf[32];
  // Zero-pads to five digits, so script 7 becomes qst00007.qbn; the 32-byte buffer also fits
  // larger numbers.
  std::snprintf(buf, sizeof buf, "qst%05u.qbn", static_cast<unsigned>(n));
  return buf;
}

ScriptListFile script_list(std::size_t count) {
  ScriptListFile list;
  // One entry per script, numbered from 0 in the same order as the script files.
  for (std::size_t n = 0; n < count; ++n)
    list.entries.push_back(
        {static_cast<std::uint32_t>(n), "script" + std::to_string(n) + ".qs", 0, std::nullopt});
  return list;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> minimal_game_files(const MinimalGameOptions& options) {
  LabelFile labels;
  // SYSTEM_START always comes first, ahead of any caller labels.
  labels.labels.push_back(LabelEntry{"SYSTEM_START", 0, 0, 0, 0, std::nullopt});
  labels.labels.insert(labels.labels.end(), options.labels.begin(), options.labels.end());
  DeclarationFile decls;
  decls.records = system_variable_declarations();
  decls.records.insert(decls.records.end(), options.declarations.begin(),
                       options.declarations.end());
  CommandFile commands;
  commands.definitions = options.commands;
  ProgramHeaderFile header;
  header.highest_variable = options.highest_variable;

  std::vector<std::pair<std::string, Bytes>> files = {
      {"qsbin\\qse.qbn", write_message_file(MessageFile{options.messages, std::nullopt})},
      {"qsbin\\qsc.qbn", write_command_file(commands)},
      {"qsbin\\qst.qbn", write_program_header(header)},
      {"qsbin\\qst_list.qbn", write_script_list(script_list(options.scripts.size()))},
      {"qsbin\\qsv.qbn", write_declaration_file(decls)},
      {"qsbin\\qsl.qbn", write_label_file(labels)},
      {"qsbin\\qscfg.qbn", write_config_file(options.config)},
  };
  for (std::size_t n = 0; n < options.scripts.size(); ++n)
    files.emplace_back("qsbin\\" + script_name(n),
                       write_script_file(options.scripts[n], options.script_key));
  return files;
}

bool write_file_atomically(const std::filesystem::path& path, const Bytes& bytes) {
  return platform::write_file_atomic(path.string(), bytes);
}

bool write_minimal_game(const std::filesystem::path& folder, const MinimalGameOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "qsbin", ec);
  if (ec) return false;
  for (const auto& [name, bytes] : minimal_game_files(options)) {
    // Names carry a "qsbin\" prefix; keeping only the text after the first backslash lets the path
    // join use the platform separator.
    const std::string file = name.substr(name.find('\\') + 1);
    // Writing stops at the first failure, and files already written stay on disk.
    if (!write_file_atomically(folder / "qsbin" / file, bytes)) return false;
  }
  return true;
}

}  // namespace mireta::qbn_writer
