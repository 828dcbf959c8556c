// Byte-exact writers for the compiled engine data files. Every count and
// size the loaders check can be overridden so tests can write damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mireta::qbn_writer {

using Bytes = std::vector<std::uint8_t>;

// ---- qsc.qbn
struct ArgumentSpec {
  std::string name;
  std::uint8_t type = 0;  // 0 integer, 1 text, 2 raw
  std::uint8_t check_code = 0;
};
struct CommandSpec {
  std::string name;
  std::vector<ArgumentSpec> arguments;
};
struct CommandFile {
  std::vector<CommandSpec> definitions;  // in slot order
  std::optional<std::uint32_t> count;    // default: definitions.size()
  std::vector<std::string> errno_texts;  // default: 37 generated texts
  std::array<std::uint8_t, 256> key_map = default_key_map();
  static std::array<std::uint8_t, 256> default_key_map();
};
Bytes write_command_file(const CommandFile& file);
// The names of the 119 command slots ("" for the default slots), no arguments.
std::vector<CommandSpec> standard_command_names();
// The standard table: every slot's name with the keywords of the commands
// built so far (types and check codes). The builder writes this into qsc.qbn.
std::vector<CommandSpec> standard_command_definitions();

// ---- qst.qbn
struct ProgramHeaderFile {
  std::uint32_t ident = 0x00545351;  // "QST"
  std::uint32_t version = 481;
  std::uint32_t highest_variable = 1999;
  std::uint32_t count_value = 0;
};
Bytes write_program_header(const ProgramHeaderFile& file);

// ---- qst_list.qbn
struct ScriptListEntry {
  std::uint32_t number = 0;
  std::string name;
  std::uint32_t value = 0;
  std::optional<std::uint32_t> name_length;  // default: name.size()
};
struct ScriptListFile {
  std::vector<ScriptListEntry> entries;
  std::optional<std::uint32_t> count;
};
Bytes write_script_list(const ScriptListFile& file);

// ---- qsl.qbn
struct LabelEntry {
  std::string name;
  std::uint32_t command_index = 0;
  std::uint16_t script_number = 0;
  std::uint8_t conditional_depth = 0;
  std::uint8_t loop_depth = 0;
  std::optional<std::uint32_t> stored_hash;  // default: the name's hash
};
struct LabelFile {
  std::vector<LabelEntry> labels;  // grouped by hash top byte on writing (stable)
  std::optional<std::uint32_t> count;
  std::optional<std::array<std::uint32_t, 256>> bucket_starts;  // default: computed
};
Bytes write_label_file(const LabelFile& file);
// The order the labels get in the file (index = label index after loading).
std::vector<LabelEntry> sorted_labels(const std::vector<LabelEntry>& labels);

// ---- qsv.qbn
struct DeclarationEntry {
  std::uint8_t scope = 1;  // 1 global, 2 script-local, 3 system
  std::uint8_t kind = 0;
  std::uint16_t script_number = 0;
  std::uint16_t variable = 0;
  std::uint8_t value_type = 1;  // 1 integer, 2 real, 3 text
  std::vector<std::uint32_t> dimensions;
  std::optional<std::uint8_t> dimension_count;  // default: dimensions.size()
  std::int64_t integer = 0;
  double real = 0.0;
  Bytes text_expression;
};
struct DeclarationFile {
  std::vector<DeclarationEntry> records;
  std::optional<std::uint16_t> count;
};
Bytes write_declaration_file(const DeclarationFile& file);
// Scope-3 declarations of the system variables that have more than one element.
std::vector<DeclarationEntry> system_variable_declarations();

// ---- qscfg.qbn
struct ConfigFile {
  std::uint32_t width = 640;
  std::uint32_t height = 480;
  std::uint32_t show_on_first_frame = 1;
  std::array<std::uint8_t, 8> image_order{1, 2, 3, 4, 5, 0, 0, 0};
  std::array<std::uint8_t, 4> sound_order{1, 2, 0, 0};
  std::uint32_t frame_thread = 0;
  std::uint32_t debug_mode = 0;
  std::uint32_t sound_mode = 1;
  std::uint32_t window_frame = 1;
  std::uint32_t window_creation = 1;
  std::array<std::uint32_t, 3> stored_switches{};
  std::string title = "MIRETA";
  std::optional<std::uint16_t> title_length;
};
Bytes write_config_file(const ConfigFile& file);

// ---- qse.qbn
struct MessageFile {
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  std::optional<std::uint32_t> count;
};
Bytes write_message_file(const MessageFile& file);

// ---- qst%05d.qbn
struct ArgumentEntry {
  std::uint8_t keyword = 0;
  std::uint8_t evaluator_kind = 3;
  std::uint8_t aux = 0;
  Bytes expression;
  std::optional<std::uint32_t> length;  // default: expression.size(); jump targets go here
  std::optional<std::uint32_t> offset;  // default: where the expression is placed
};
struct CommandEntry {
  std::uint8_t opcode = 0;
  std::uint16_t aux = 0;
  std::uint32_t line = 0;
  std::vector<ArgumentEntry> arguments;
  std::optional<std::uint8_t> argument_count;  // default: arguments.size()
};
struct ScriptFile {
  std::vector<CommandEntry> commands;
  std::optional<std::uint32_t> command_count, command_size, argument_size, expression_size,
      line_size;
};
Bytes write_script_file(const ScriptFile& file, std::uint32_t key);

// CALL with a constant label name, the counts packed into its auxiliary word.
CommandEntry call_command(const std::string& label, std::uint8_t integers = 0,
                          std::uint8_t reals = 0, std::uint8_t texts = 0);
// JUMP to a constant label name.
CommandEntry jump_command(const std::string& label);
// IF (record 2 = else target, record 3 = end target) and LOOP (record 2 = end target).
CommandEntry if_command(const Bytes& condition, std::uint32_t else_target,
                        std::uint32_t end_target);
CommandEntry else_if_command(const Bytes& condition, std::uint32_t next_target);
CommandEntry loop_command(const Bytes& count, std::uint32_t end_target);

}  // namespace mireta::qbn_writer
