// All compiled engine data of one engine: command definitions, variable
// table, script list, labels, declarations and the loaded script files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "vm/command_definitions.h"
#include "vm/labels.h"
#include "vm/program_header.h"
#include "vm/project_config.h"
#include "vm/script_file.h"
#include "vm/script_list.h"
#include "vm/variable_declarations.h"
#include "vm/variables.h"

namespace mireta::vm {

// Reads one engine resource ("qsbin\qsc.qbn", ...). Returns nullopt after it
// has reported the failure itself.
using ResourceReader =
    std::function<std::optional<std::vector<std::uint8_t>>(std::string_view engine_name)>;

class CompiledProgram {
 public:
  CompiledProgram(ResourceReader reader, Messages& messages, std::uint32_t script_key);

  // The script of number n, loaded and descrambled on first use (its scope-2
  // variables are initialised then). nullptr on failure, after a message.
  const ScriptRecord* load_script(std::uint32_t number);
  const ScriptRecord* loaded_script(std::uint32_t number) const;
  std::int32_t find_label(std::string_view name) const { return labels_.find(name); }

  const CommandDefinitions& commands() const { return *commands_; }
  const ProgramHeader& header() const { return header_; }
  const ScriptList& scripts() const { return scripts_; }
  const LabelTable& labels() const { return labels_; }
  const std::vector<VariableDeclaration>& declarations() const { return declarations_; }
  VariableTable& variables() { return variables_; }
  const VariableTable& variables() const { return variables_; }
  // The evaluator used for the initial texts of declarations.
  void set_text_evaluator(TextEvaluator evaluator) { text_evaluator_ = std::move(evaluator); }

  // Loads every file in start-up order; false at the first failure.
  bool load_all();
  // Back to the state load_all left, to run the program again without
  // reading its tables again: every script is read anew on first use and the
  // global variables get their initial values again (computed at the first
  // restart and kept, so later restarts copy them into the storage the
  // variables already have). False after a message.
  bool restart();

 private:
  bool load_messages();
  bool load_commands();
  bool load_header();
  bool load_script_list();
  bool load_declarations();
  bool load_labels();
  bool initialise_globals();

  ResourceReader reader_;
  Messages& messages_;
  std::uint32_t script_key_;
  TextEvaluator text_evaluator_;
  std::unique_ptr<CommandDefinitions> commands_;
  ProgramHeader header_;
  ScriptList scripts_;
  LabelTable labels_;
  std::vector<VariableDeclaration> declarations_;
  VariableTable variables_;
  std::optional<VariableTable> initial_variables_;  // after the first restart
  std::vector<std::unique_ptr<ScriptRecord>> loaded_;
};

// Loads qse (then hands its table to the messages), qsc, qst, qst_list, qsv,
// initialises the global variables and loads qsl, stopping at the first
// failure (nullptr; the failing step has shown its message).
// `text_evaluator` computes the initial texts of declarations (default: the
// constant-text evaluator).
std::unique_ptr<CompiledProgram> load_program(ResourceReader reader, Messages& messages,
                                              std::uint32_t script_key,
                                              TextEvaluator text_evaluator = {});

// qscfg.qbn, read earlier in start-up than the rest.
std::optional<ProjectConfig> load_project_config(const ResourceReader& reader, DesktopSize desktop,
                                                 Messages& messages);

}  // namespace mireta::vm
