// The postfix expression evaluator: integer, real and text results, the last
// variable reference, load mode and declaration mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "vm/compact_expression.h"
#include "vm/variable_access.h"

namespace mireta::vm {

// The variable operand an evaluation named last.
struct VariableReference {
  std::uint32_t variable = 0;
  std::uint64_t element = 0;
  bool whole = false;
};

using ExpressionBytes = std::span<const std::uint8_t>;

// Where the compact forms of an argument's expression are kept: the script's
// store and the argument's index in it. No store: the bytes are evaluated.
struct CompactSite {
  CompactScript* script = nullptr;
  std::uint32_t argument = 0;
};

class Evaluator {
 public:
  static constexpr std::size_t kStackSize = 1024;
  static constexpr std::size_t kPoolSize = 1024;  // slot 0 is never handed out
  static constexpr std::size_t kMaxIndexDepth = 128;
  static constexpr std::size_t kMaxIndices = 8;

  Evaluator(VariableStore& variables, Messages& messages);

  // Entry points by evaluator kind (1-4); kinds 2 and 4 compute with reals.
  std::int64_t integer(ExpressionBytes bytes, std::uint8_t kind);
  double real(ExpressionBytes bytes, std::uint8_t kind);
  double always_real(ExpressionBytes bytes);
  // The text's length, copied into `out`; nullopt (out untouched) when the
  // result is a number.
  std::optional<std::size_t> text(ExpressionBytes bytes, std::uint8_t kind, std::string& out);
  // The same through the argument's compact form where it has one; results,
  // references, index lists and messages are those of the bytes.
  std::int64_t integer(ExpressionBytes bytes, std::uint8_t kind, CompactSite site);
  double real(ExpressionBytes bytes, std::uint8_t kind, CompactSite site);
  double always_real(ExpressionBytes bytes, CompactSite site);

  // Off: every evaluation runs from the bytes (to compare the two forms).
  void set_compact_enabled(bool on) { compact_enabled_ = on; }
  // Whether the last evaluation ran in compact form to its end.
  bool last_was_compact() const { return last_compact_; }

  // False when the last evaluation stopped at a failing record.
  bool succeeded() const { return ok_; }
  const VariableReference& last_reference() const { return last_; }
  // The most recently closed index list (the first eight values).
  std::size_t index_count() const { return index_count_; }
  const std::array<std::int64_t, kMaxIndices>& index_values() const { return index_values_; }

  void set_load_mode(bool on) { load_mode_ = on; }
  bool load_error() const { return load_error_; }
  void clear_load_error() { load_error_ = false; }
  void set_declaration_mode(bool on) { declaration_mode_ = on; }
  // Forgets what earlier evaluations left (the last variable, the index
  // values, the modes) for a program run again; the text buffers stay.
  void restart();

 private:
  struct IndexFrame {
    std::size_t start = 0;
    std::uint32_t variable = 0;
    bool reference = false;
  };
  using Routine = bool (Evaluator::*)(ExpressionBytes payload);

  bool run(ExpressionBytes bytes, bool real_arithmetic);
  // Through the site's compact form when it has one, else from the bytes.
  void evaluate(ExpressionBytes bytes, bool real_arithmetic, CompactSite site);
  // False when the form met what only the bytes can give (a text, an index
  // outside the dimension, a missing variable); nothing visible has changed
  // then that the byte form will not set again.
  bool run_compact(std::span<const CompactOp> ops, bool real_arithmetic);
  void reset_for_run(bool real_arithmetic);
  bool fail(std::uint32_t number);
  bool real_now() const { return real_arithmetic_ && index_depth_ == 0; }
  bool is_text(std::size_t i) const { return texts_[i] != 0; }
  bool push_int(std::int64_t v);
  bool push_real(double v);
  bool push_number(std::int64_t i, double r);
  bool push_text_slot(std::string*& buffer);
  bool need(std::size_t operands);
  bool push_variable(std::uint32_t v, std::uint64_t e, bool reference);
  bool check_variable(std::uint32_t v);
  std::optional<std::uint64_t> flat_index(std::uint32_t v, std::span<const std::int64_t> idx);
  std::optional<std::uint64_t> indirect_index(std::span<const std::int64_t> idx);
  bool text_to_number(std::string_view text);

  bool op_byte(ExpressionBytes p);
  bool op_word(ExpressionBytes p);
  bool op_int(ExpressionBytes p);
  bool op_long(ExpressionBytes p);
  bool op_double(ExpressionBytes p);
  bool op_text(ExpressionBytes p);
  bool op_variable(ExpressionBytes p);
  bool op_open_index(ExpressionBytes p);
  bool op_close_index(ExpressionBytes p);
  bool op_whole(ExpressionBytes p);
  bool op_negate(ExpressionBytes p);
  bool op_to_text(ExpressionBytes p);
  bool op_to_number(ExpressionBytes p);
  bool op_add(ExpressionBytes p);
  bool op_arith(ExpressionBytes p);
  bool op_equal(ExpressionBytes p);
  bool op_compare(ExpressionBytes p);
  bool op_bitwise(ExpressionBytes p);
  bool op_logical(ExpressionBytes p);
  bool op_separator(ExpressionBytes p);

  static constexpr std::array<Routine, 256> make_routines();
  static const std::array<Routine, 256> kRoutines;

  VariableStore& variables_;
  Messages& messages_;
  std::array<std::int64_t, kStackSize> ints_{};
  std::array<double, kStackSize> reals_{};
  std::array<std::uint16_t, kStackSize> texts_{};  // pool slot, 0 = a number
  std::array<std::string, kPoolSize> pool_;
  std::array<IndexFrame, kMaxIndexDepth> index_frames_{};
  std::array<std::int64_t, kMaxIndices> index_values_{};
  std::string scratch_;
  std::size_t top_ = 0;
  std::size_t next_pool_ = 1;
  std::size_t index_depth_ = 0;
  std::size_t index_count_ = 0;
  std::uint8_t opcode_ = 0;
  bool real_arithmetic_ = false;
  bool ok_ = true;
  bool load_mode_ = false;
  bool load_error_ = false;
  bool declaration_mode_ = false;
  bool compact_enabled_ = true;
  bool last_compact_ = false;
  std::vector<CompactOp> decoded_;  // scratch of the decoder
  VariableReference last_;
};

}  // namespace mireta::vm
