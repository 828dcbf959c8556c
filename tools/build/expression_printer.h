// Prints compiled expression bytes back in the infix form the expression
// parser reads, with no more parentheses than the precedence needs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mireta::build {

// nullopt when the bytes are not a well-formed expression (a truncated
// record, an unknown opcode, an operator without its operands).
std::optional<std::string> print_expression(std::span<const std::uint8_t> bytes);

// Real numbers as the parser reads them back to the same double.
std::string print_real(double value);

}  // namespace mireta::build
