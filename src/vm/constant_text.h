// Evaluation of constant text expressions at load time: text literals and
// their concatenation. Anything else (variables, numbers, other operators)
// makes the expression "not constant". Used to resolve label names when a
// script file is loaded and for the initial texts of declarations until the
// full evaluator takes over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mireta::vm {

// The text the expression yields, or nullopt when it is not a constant text
// or its records are malformed.
std::optional<std::string> evaluate_constant_text(std::span<const std::uint8_t> expression);

// The text of an `M` record payload: quote byte, text, quote byte, with the
// backslash escapes \n, \t and \\ (a backslash before any other byte drops).
std::string decode_text_literal(std::span<const std::uint8_t> payload);
// The same into `out` (cleared first), keeping its allocation.
void decode_text_literal_into(std::span<const std::uint8_t> payload, std::string& out);

}  // namespace mireta::vm
