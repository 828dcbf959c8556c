/*
 * Loads one engine's compiled tables through a ResourceReader. Each step reads a named resource,
 * parses it with the shared Messages and stores the result. load_all runs these steps in a fixed
 * order, so the header sizes the variable table before the declarations initialise the globals,
 * and the labels are in place before any script is loaded. Script files are parsed lazily by
 * load_script, which resolves their labels and applies their per-script declarations. restart
 * drops every loaded script and restores the globals from a snapshot taken at the first restart.
 */
#include "vm/compiled_program.h"

#include "base/message_numbers.h"
#include "vm/constant_text.h"
#include "vm/load_messages.h"
#include "vm/message_table.h"

namespace mireta::vm {

// The constant-text evaluator is the default for declaration texts until set_text_evaluator
// replaces it. commands_ starts as an empty table, so commands() can be dereferenced before
// load_commands has run.
CompiledProgram::CompiledProgram(ResourceReader reader, Messages& messages,
                                 std::uint32_t script_key)
    : reader_(std::move(reader)),
      messages_(messages),
      script_key_(script_key),
      text_evaluator_(evaluate_constant_text),
      commands_(std::make_unique<CommandDefinitions>()) {}

// Each loader returns false when either the reader or the parser fails, and stores nothing in that
// case. Here the parsed table is handed to messages_ only on success.
bool CompiledProgram::load_messages() {
  auto file = reader_(kMessageFileName);
  if (!file) return false;
  auto table = parse_message_table(*file, messages_);
  if (!table) return false;
  messages_.set_table(std::move(*table));
  return true;
}

bool CompiledProgram::load_commands() {
  auto file = reader_(kCommandFileName);
  if (!file) return false;
  auto defs = parse_command_definitions(*file, messages_);
  if (!defs) return false;
  *commands_ = std::move(*defs);
  return true;
}

bool CompiledProgram::load_header() {
  auto file = reader_(kProgramHeaderFileName);
  if (!file) return false;
  auto header = parse_program_header(*file, messages_);
  if (!header) return false;
  header_ = *header;
  // One slot per variable number from 0 to highest_variable inclusive, so a highest variable of 99
  // gives 100 slots. This replaces any earlier table.
  variables_ = VariableTable(std::size_t{header_.highest_variable} + 1);
  return true;
}

bool CompiledProgram::load_script_list() {
  auto file = reader_(kScriptListFileName);
  if (!file) return false;
  auto list = parse_script_list(*file, messages_);
  if (!list) return false;
  scripts_ = std::move(*list);
  // Clearing before resizing ensures no script from an earlier list survives. Each listed script
  // gets one empty slot.
  loaded_.clear();
  loaded_.resize(scripts_.count());
  return true;
}

bool CompiledProgram::load_declarations() {
  auto file = reader_(kDeclarationFileName);
  if (!file) return false;
  auto decls = parse_variable_declarations(*file, messages_);
  if (!decls) return false;
  declarations_ = std::move(*decls);
  return true;
}

// The first call clears the variables, applies the global declarations and then snapshots the
// result. Later calls copy that snapshot instead. Because the loaded scripts are dropped, their
// per-script declarations run again the next time load_script reads them.
bool CompiledProgram::restart() {
  for (auto& script : loaded_) script.reset();
  if (initial_variables_) {
    variables_ = *initial_variables_;
    return true;
  }
  variables_.clear_all();
  if (!initialise_globals()) return false;
  initial_variables_ = variables_;
  return true;
}

bool CompiledProgram::initialise_globals() {
  // Unlike the filter in load_script, this filter carries no script number.
  return apply_declarations(variables_, declarations_, DeclarationFilter{true, std::nullopt},
                            text_evaluator_, messages_);
}

bool CompiledProgram::load_labels() {
  auto file = reader_(kLabelFileName);
  if (!file) return false;
  auto labels = parse_labels(*file, messages_);
  if (!labels) return false;
  labels_ = std::move(*labels);
  return true;
}

// Returns null both for an out-of-range number and for a script not loaded yet. This call never
// loads a script.
const ScriptRecord* CompiledProgram::loaded_script(std::uint32_t number) const {
  return number < loaded_.size() ? loaded_[number].get() : nullptr;
}

// An out-of-range number shows a message; an already-loaded script is returned at once. Otherwise
// the file is read, parsed with script_key_, has its labels resolved and is stored. The
// declarations filtered by its number are then applied to variables_. The script is stored before
// that last step, so if the step fails, null is returned now, but a later call returns the stored
// script without applying the declarations again.
const ScriptRecord* CompiledProgram::load_script(std::uint32_t number) {
  if (number >= loaded_.size()) {
    messages_.show_message(msg::kScriptNumberOutOfRange, true);
    return nullptr;
  }
  if (loaded_[number]) return loaded_[number].get();
  const std::string name = script_file_name(number);
  auto file = reader_(name);
  if (!file) return nullptr;
  auto script = parse_script_file(*file, script_key_, name, messages_);
  if (!script) return nullptr;
  resolve_labels(*script, labels_);
  loaded_[number] = std::make_unique<ScriptRecord>(std::move(*script));
  // The filter keeps the script number in 16 bits, so a number above 0xFFFF skips the declaration
  // step.
  if (number > 0xFFFF) return loaded_[number].get();  // no declaration can name it
  DeclarationFilter filter{false, static_cast<std::uint16_t>(number)};
  if (!apply_declarations(variables_, declarations_, filter, text_evaluator_, messages_))
    return nullptr;
  return loaded_[number].get();
}

std::unique_ptr<CompiledProgram> load_program(ResourceReader reader, Messages& messages,
                                              std::uint32_t script_key,
                                              TextEvaluator text_evaluator) {
  auto program = std::make_unique<CompiledProgram>(std::move(reader), messages, script_key);
  // An empty text_evaluator keeps the constant-text default set by the constructor.
  if (text_evaluator) program->set_text_evaluator(std::move(text_evaluator));
  if (!program->load_all()) return nullptr;
  return program;
}

bool CompiledProgram::load_all() {
  // Resetting the snapshot makes the next restart recompute it from the freshly loaded
  // declarations.
  initial_variables_.reset();
  return load_messages() && load_commands() && load_header() && load_script_list() &&
         load_declarations() && initialise_globals() && load_labels();
}

// Reads only the configuration resource and needs no CompiledProgram.
std::optional<ProjectConfig> load_project_config(const ResourceReader& reader, DesktopSize desktop,
                                                 Messages& messages) {
  auto file = reader(kConfigFileName);
  if (!file) return std::nullopt;
  return parse_project_config(*file, desktop, messages);
}

}  // namespace mireta::vm
