// qst%05d.qbn: one compiled script file, descrambled and split into its
// command, argument, expression and line sections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "vm/compact_expression.h"

namespace mireta::vm {

class LabelTable;

struct ArgumentRecord {
  std::uint8_t keyword = 0;  // keyword index in the command's definition
  std::uint8_t unused = 0;
  std::uint8_t evaluator_kind = 0;  // 1..4
  std::uint8_t aux = 0;             // assignment operator
  std::uint32_t length = 0;         // expression length, or a jump target
  std::uint32_t offset = 0;         // into the expression section

  // CALL keeps the label index of keyword 0 in bytes 2-3 (kind and aux).
  std::uint16_t label_word() const {
    return static_cast<std::uint16_t>(evaluator_kind | (aux << 8));
  }
  void set_label_word(std::uint16_t word) {
    evaluator_kind = static_cast<std::uint8_t>(word);
    aux = static_cast<std::uint8_t>(word >> 8);
  }
};

struct CommandRecord {
  std::uint8_t opcode = 0;          // command slot; 119 and above run the default handler
  std::uint8_t argument_count = 0;  // at most 99
  std::uint16_t aux = 0;
  std::uint32_t first_argument = 0;  // index into ScriptRecord::arguments
  std::uint32_t line = 0;
};

struct ScriptRecord {
  std::vector<CommandRecord> commands;
  std::vector<ArgumentRecord> arguments;
  std::vector<std::uint8_t> expression_data;
  // The arguments' expressions decoded on first use; they live and die with
  // the record, and the bytes above stay what they are decoded from.
  mutable CompactScript compact;

  // The expression bytes of an argument, or nullopt when its length and
  // offset do not lie inside the expression section.
  std::optional<std::span<const std::uint8_t>> expression(const ArgumentRecord& arg) const;
};

// "qsbin\qst%05d.qbn" for script n.
std::string script_file_name(std::uint32_t number);

// Descrambles with `key` and splits the file. `file_name` names it in messages.
std::optional<ScriptRecord> parse_script_file(std::span<const std::uint8_t> file, std::uint32_t key,
                                              std::string_view file_name, Messages& messages);

// Stores load-time targets of JUMP and CALL whose label names are constant texts.
void resolve_labels(ScriptRecord& script, const LabelTable& labels);

}  // namespace mireta::vm
