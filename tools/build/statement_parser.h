// One command line of a script: the command name and its keyword arguments,
// an assignment statement (x = 1, board[1, 2] += 3), or a declaration command
// written as INT_DECLARE board[3, 4] = 0.
//
//   COMMAND [first-argument] {keyword[:kind] op expression} [@aux=N]
//
// A keyword is a name from the command's definition or #index; op is = or
// one of the assignment operators += -= *= /= %= &= |= ^= (the argument's
// operator byte). A first argument written without a keyword is keyword 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "build/command_table.h"
#include "build/lexer.h"
#include "build/variable_scope.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

struct Statement {
  std::uint8_t slot = 0;
  std::vector<qbn_writer::ArgumentEntry> arguments;
  std::uint16_t aux = 0;
  std::uint32_t max_variable = 0;
};

std::optional<Statement> parse_statement(const std::vector<Token>& tokens,
                                         const CommandTable& commands, const VariableScope& scope,
                                         std::string& error);

// Assignment operator spellings, by operator code 0..8.
const std::vector<std::string>& assignment_operators();
// Evaluator kind spellings, by kind 1..4 (index 0 unused).
const std::vector<std::string>& kind_names();

}  // namespace mireta::build
