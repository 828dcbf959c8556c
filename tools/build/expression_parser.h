// Infix expressions of the text form compiled to the evaluator's postfix
// records. Operators map one-to-one onto operator bytes:
//   + - * / %  == (=)  != (!)  > <  >= (Z)  <= (S)  & (A)  | (O)  ^
//   && (&)  || (|)  , (,)  unary - (R)  str(x) (s)  num(x) (i)
// Operands: numbers, quoted texts, $1000 or a declared name, name[i, j]
// (index list), name[] (whole variable), #name (reference operand).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "build/lexer.h"
#include "build/variable_scope.h"

namespace mireta::build {

struct ParsedExpression {
  std::vector<std::uint8_t> bytes;
  bool real = false;               // has a real literal or names a variable declared real
  std::uint32_t max_variable = 0;  // highest variable number named
};

// Parses one expression starting at tokens[pos] and stops before the first
// token that cannot continue it; pos is left there. nullopt with `error`.
std::optional<ParsedExpression> parse_expression(const std::vector<Token>& tokens, std::size_t& pos,
                                                 const VariableScope& scope, std::string& error);

// Whether expression bytes count as real for the default evaluator kind: an
// `F` record, or a variable operand that `scope` declares real. Malformed
// bytes count as not real.
bool expression_is_real(const std::vector<std::uint8_t>& bytes, const VariableScope& scope);

}  // namespace mireta::build
