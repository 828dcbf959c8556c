// qsv.qbn: variable declarations with dimensions and initial values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/messages.h"

namespace mireta::vm {

enum class DeclarationScope : std::uint8_t { kGlobal = 1, kScriptLocal = 2, kSystem = 3 };
enum class ValueType : std::uint8_t { kNone = 0, kInteger = 1, kReal = 2, kText = 3 };

struct VariableDeclaration {
  std::uint8_t scope = 0;
  std::uint8_t kind = 0;
  std::uint16_t script_number = 0;  // scope 2 only
  std::uint16_t variable = 0;
  std::uint8_t value_type = 0;
  std::vector<std::uint32_t> dimensions;      // at most 8
  std::int64_t integer = 0;                   // value type 1
  double real = 0.0;                          // value type 2
  std::vector<std::uint8_t> text_expression;  // value type 3: a text expression
};

// Structural check only; variable numbers are checked against the table when
// the declarations are applied. More than eight dimensions fail with 900070.
std::optional<std::vector<VariableDeclaration>> parse_variable_declarations(
    std::span<const std::uint8_t> file, Messages& messages);

}  // namespace mireta::vm
