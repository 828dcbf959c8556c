// Element access to the variable table: typed reads and writes of single
// elements, with the system variables computed on demand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/messages.h"
#include "vm/variables.h"

namespace mireta::vm {

// Computes the values of system variables (numbers below 1000).
class SystemVariableSource {
 public:
  virtual ~SystemVariableSource() = default;
  virtual std::int64_t system_integer(std::uint32_t v, std::uint64_t e) = 0;
  virtual double system_real(std::uint32_t v, std::uint64_t e) = 0;
  virtual void system_text(std::uint32_t v, std::uint64_t e, std::string& out) = 0;
};

// The value type of system variable v, fixed by the engine.
ValueType system_variable_type(std::uint32_t v);

class VariableStore {
 public:
  VariableStore(VariableTable& table, Messages& messages) : table_(table), messages_(messages) {}

  void set_system_source(SystemVariableSource* source) { system_ = source; }
  VariableTable& table() { return table_; }
  Messages& messages() { return messages_; }
  bool exists(std::uint32_t v) const { return v < table_.size(); }
  Variable& operator[](std::uint32_t v) { return table_[v]; }
  ValueType value_type(std::uint32_t v) const;

  // The script variable and element a reference (variable x 2^32 + element)
  // names; nullopt for a system variable or a number beyond the table.
  std::optional<std::pair<std::uint32_t, std::uint64_t>> referenced(std::uint64_t ref) const;

  // Out of range (or a text, for the numeric reads): 0 / empty. Reads of 50,
  // 51, 52 and 70 go through the reference in the element index.
  std::int64_t get_integer(std::uint32_t v, std::uint64_t e);
  // get_integer of a system variable of integer type other than 50 and 70.
  std::int64_t system_integer(std::uint32_t v, std::uint64_t e) {
    return system_ != nullptr ? system_->system_integer(v, e) : 0;
  }
  double get_real(std::uint32_t v, std::uint64_t e);
  // The element's text; `scratch` holds a computed system text.
  std::string_view get_text(std::uint32_t v, std::uint64_t e, std::string& scratch);

  // Writes to script variables. Out of range: nothing (true). False after
  // 101140 for a type mismatch or 100010 for an overlong text.
  bool set_integer(std::uint32_t v, std::uint64_t e, std::int64_t value);
  bool set_real(std::uint32_t v, std::uint64_t e, double value);
  bool set_text(std::uint32_t v, std::uint64_t e, std::string_view text);

 private:
  bool in_range(std::uint32_t v, std::uint64_t e) const;

  VariableTable& table_;
  Messages& messages_;
  SystemVariableSource* system_ = nullptr;
};

}  // namespace mireta::vm
