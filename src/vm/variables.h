// The variable table: numbered variables with their storage, whole-variable
// assignment and initialisation from the declarations of qsv.qbn.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "vm/variable_declarations.h"

namespace mireta::vm {

inline constexpr std::int64_t kMaxElementCount = 4000000;
// Variables below this number are system variables computed on demand.
inline constexpr std::uint32_t kFirstScriptVariable = 1000;

struct Variable {
  std::uint8_t kind = 0;
  std::uint8_t value_type = 0;  // ValueType; 0 before the first assignment
  std::uint8_t dimension_count = 0;
  std::array<std::uint32_t, 8> dimensions{};
  std::int64_t element_count = 0;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;  // CP932 bytes per element
};

// Evaluates a text expression; nullopt when it yields no text.
using TextEvaluator = std::function<std::optional<std::string>(std::span<const std::uint8_t>)>;

class VariableTable {
 public:
  explicit VariableTable(std::size_t size = 0) : records_(size) {}

  std::size_t size() const { return records_.size(); }
  // Every record back to its state before any declaration or assignment.
  void clear_all() {
    for (Variable& v : records_) {
      const bool untouched = v.kind == 0 && v.value_type == 0 && v.dimension_count == 0 &&
                             v.element_count == 0 && v.integers.empty() && v.reals.empty() &&
                             v.texts.empty();
      if (!untouched) v = Variable{};
    }
  }
  Variable& operator[](std::size_t number) { return records_[number]; }
  const Variable& operator[](std::size_t number) const { return records_[number]; }

 private:
  std::vector<Variable> records_;
};

// Product of the used dimensions; reports 101100 / 101110 and gives nullopt
// when it is above 4,000,000 or a size is 0 or negative.
std::optional<std::int64_t> element_count_of(const Variable& var, Messages& messages);

bool set_whole_integer(Variable& var, std::int64_t value, Messages& messages);
bool set_whole_real(Variable& var, double value, Messages& messages);
bool set_whole_text(Variable& var, std::string_view text, Messages& messages);

struct DeclarationFilter {
  bool global_scopes = false;           // scopes 1 and 3 (start-up)
  std::optional<std::uint16_t> script;  // scope 2 of this script
};

// Applies the matching declarations in file order; stops at the first failure
// (900070 for a variable number outside the table).
bool apply_declarations(VariableTable& table, std::span<const VariableDeclaration> decls,
                        DeclarationFilter filter, const TextEvaluator& evaluate_text,
                        Messages& messages);

// {"variables":[{"number":1000,"type":"integer","dimensions":[3],"values":[1,2,3]},...]}
// for every script variable that has a value type.
std::string variables_to_json(const VariableTable& table);

}  // namespace mireta::vm
