// The command definitions the builder compiles against and the dumper prints
// with: names, keyword names and types, looked up both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_slots.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

bool is_declaration_slot(std::uint8_t slot);

class CommandTable {
 public:
  explicit CommandTable(std::vector<qbn_writer::CommandSpec> definitions =
                            qbn_writer::standard_command_definitions());

  // A command name, or "SLOT_n" for any slot 0..255.
  std::optional<std::uint8_t> find_command(std::string_view name) const;
  // The name to print: the definition's name, else "SLOT_n".
  std::string command_name(std::uint8_t slot) const;

  std::optional<std::uint8_t> find_keyword(std::uint8_t slot, std::string_view name) const;
  // The keyword's name, or "#k" when the definition has none at that index.
  std::string keyword_name(std::uint8_t slot, std::uint8_t keyword) const;
  // 0 integer, 1 text, 2 raw; integer for keywords beyond the definition.
  std::uint8_t keyword_type(std::uint8_t slot, std::uint8_t keyword) const;

  const std::vector<qbn_writer::CommandSpec>& definitions() const { return definitions_; }

 private:
  const qbn_writer::CommandSpec* spec(std::uint8_t slot) const;
  std::vector<qbn_writer::CommandSpec> definitions_;
};

// Evaluator kind the builder writes when the source names none: 1 (integer)
// or 3 (text) by the keyword's type, 2 or 4 when the expression is real.
std::uint8_t default_kind(std::uint8_t keyword_type, bool real);

// Auxiliary word the builder writes when the source names none: CALL and
// RETURN pack the number of parameters or results of each type (the highest
// keyword given in each group); every other command writes 0.
std::uint16_t default_aux(std::uint8_t slot, const std::vector<qbn_writer::ArgumentEntry>& args);

}  // namespace mireta::build
