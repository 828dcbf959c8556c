// Variable declarations of qsv.qbn written in the source:
//
//   GLOBAL INT score = 0            scope 1, number chosen from 1000 up
//   LOCAL REAL $1500 speed[4] = 1.5 scope 2 (this script), number given
//   SYSTEM INT $144[1024]           scope 3
//   GLOBAL STR names[3] = "none" kind=2
//
// Types INT, REAL, STR; a name, a number, or both; dimensions in brackets;
// the initial value (a number, or a text expression for STR); the declared
// kind byte (default 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build/diagnostics.h"
#include "build/lexer.h"
#include "build/variable_scope.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

// True when the line's first token is GLOBAL, LOCAL or SYSTEM.
bool is_declaration_line(const std::vector<Token>& tokens);

struct SourceDeclaration {
  qbn_writer::DeclarationEntry entry;
  std::optional<std::string> name;
  bool numbered = false;  // the source gave the number
  std::string file;
  std::uint32_t line = 0;
};

// Parses one declaration line. `script_number` is empty in the project file,
// where LOCAL is refused.
std::optional<SourceDeclaration> parse_declaration(const std::vector<Token>& tokens,
                                                   std::optional<std::uint16_t> script_number,
                                                   std::string& error);

// Gives unnumbered declarations numbers from 1000 up (skipping numbers the
// source gave) and fills the name tables: global and system names in
// `global`, local names in locals[script]. Duplicate names are errors.
void assign_numbers(std::vector<SourceDeclaration>& declarations, NameTable& global,
                    std::vector<NameTable>& locals, BuildErrors& errors);

}  // namespace mireta::build
