/*
 * Evaluates expression records over three parallel stacks: ints_, reals_ and texts_, where a
 * nonzero texts_ entry indexes a string in pool_. run dispatches each record by opcode through a
 * 256-entry table of member routines, and a routine returns false on error. The entry points pick
 * the arithmetic from the kind and read slot 0. The CompactSite overloads go through evaluate,
 * which tries a cached compact form before falling back to run. reset_for_run starts each run, so
 * the stacks and pool are reused between evaluations.
 */
#include "vm/evaluator.h"

#include <charconv>

#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/number_text.h"
#include "base/sjis.h"
#include "vm/arithmetic.h"
#include "vm/constant_text.h"

namespace mireta::vm {
namespace {}  // namespace

Evaluator::Evaluator(VariableStore& variables, Messages& messages)
    : variables_(variables), messages_(messages) {}

// Opcodes left null make run fail with the unknown-opcode message. Opcodes that share a routine
// switch on opcode_, which run sets before each call.
constexpr std::array<Evaluator::Routine, 256> Evaluator::make_routines() {
  std::array<Routine, 256> t{};
  {
    t['B'] = &Evaluator::op_byte;
    t['W'] = &Evaluator::op_word;
    t['I'] = &Evaluator::op_int;
    t['L'] = &Evaluator::op_long;
    t['F'] = &Evaluator::op_double;
    t['M'] = &Evaluator::op_text;
    t['H'] = &Evaluator::op_variable;
    t['V'] = &Evaluator::op_open_index;
    t[')'] = &Evaluator::op_close_index;
    t['v'] = &Evaluator::op_whole;
    t['R'] = &Evaluator::op_negate;
    t['s'] = &Evaluator::op_to_text;
    t['i'] = &Evaluator::op_to_number;
    t['+'] = &Evaluator::op_add;
    for (char c : {'-', '*', '/', '%'}) t[static_cast<std::uint8_t>(c)] = &Evaluator::op_arith;
    t['='] = &Evaluator::op_equal;
    t['!'] = &Evaluator::op_equal;
    for (char c : {'>', '<', 'Z', 'S'}) t[static_cast<std::uint8_t>(c)] = &Evaluator::op_compare;
    for (char c : {'A', 'O', '^'}) t[static_cast<std::uint8_t>(c)] = &Evaluator::op_bitwise;
    t['&'] = &Evaluator::op_logical;
    t['|'] = &Evaluator::op_logical;
    t[','] = &Evaluator::op_separator;
  }
  return t;
}

constinit const std::array<Evaluator::Routine, 256> Evaluator::kRoutines =
    Evaluator::make_routines();

// ---- entry points

std::int64_t Evaluator::integer(ExpressionBytes bytes, std::uint8_t kind) {
  // Kinds 2 and 4 evaluate in real arithmetic and truncate the result; every other kind uses
  // integer arithmetic. Slot 0 is zeroed by reset_for_run, so an empty expression yields 0.
  if (kind == 2 || kind == 4) {
    run(bytes, true);
    return trunc_to_i64(reals_[0]);
  }
  run(bytes, false);
  return ints_[0];
}

double Evaluator::real(ExpressionBytes bytes, std::uint8_t kind) {
  if (kind == 2 || kind == 4) {
    run(bytes, true);
    return reals_[0];
  }
  run(bytes, false);
  return static_cast<double>(ints_[0]);
}

double Evaluator::always_real(ExpressionBytes bytes) {
  run(bytes, true);
  return reals_[0];
}

std::optional<std::size_t> Evaluator::text(ExpressionBytes bytes, std::uint8_t kind,
                                           std::string& out) {
  // Only kind 4 uses real arithmetic here. Returns nullopt when slot 0 is not a text; otherwise
  // the text is copied into out and its size returned.
  run(bytes, kind == 4);
  if (!is_text(0)) return std::nullopt;
  out.assign(pool_[texts_[0]]);
  return out.size();
}

// Same conversions as the overloads above, but routed through evaluate so that a compact form can
// be used.
std::int64_t Evaluator::integer(ExpressionBytes bytes, std::uint8_t kind, CompactSite site) {
  const bool real = kind == 2 || kind == 4;
  evaluate(bytes, real, site);
  return real ? trunc_to_i64(reals_[0]) : ints_[0];
}

double Evaluator::real(ExpressionBytes bytes, std::uint8_t kind, CompactSite site) {
  const bool real = kind == 2 || kind == 4;
  evaluate(bytes, real, site);
  return real ? reals_[0] : static_cast<double>(ints_[0]);
}

double Evaluator::always_real(ExpressionBytes bytes, CompactSite site) {
  evaluate(bytes, true, site);
  return reals_[0];
}

// Compaction is skipped without a site, when it is disabled, and in load or declaration mode. A
// form is compiled at most once per argument and arithmetic: it is marked bytes-only first and set
// ready only when compilation yields at least one op. Those ops are then appended to the script's
// shared list.
void Evaluator::evaluate(ExpressionBytes bytes, bool real_arithmetic, CompactSite site) {
  if (site.script == nullptr || !compact_enabled_ || load_mode_ || declaration_mode_) {
    run(bytes, real_arithmetic);
    return;
  }
  CompactScript& store = *site.script;
  if (site.argument >= store.forms.size()) store.forms.resize(std::size_t{site.argument} + 1);
  CompactForm& form = store.forms[site.argument][real_arithmetic ? 1 : 0];
  if (form.state == CompactForm::kUntried) {
    decoded_.clear();
    form.state = CompactForm::kBytesOnly;
    if (compile_compact(bytes, real_arithmetic, decoded_) && !decoded_.empty()) {
      form.first = static_cast<std::uint32_t>(store.ops.size());
      form.length = static_cast<std::uint16_t>(decoded_.size());
      store.ops.insert(store.ops.end(), decoded_.begin(), decoded_.end());
      form.state = CompactForm::kReady;
    }
  }
  if (form.state == CompactForm::kReady) {
    if (run_compact(std::span(store.ops).subspan(form.first, form.length), real_arithmetic)) return;
    // It met a text or an error: from now on this argument runs from its bytes.
    form.state = CompactForm::kBytesOnly;
  }
  run(bytes, real_arithmetic);
}

// ---- the record loop

void Evaluator::restart() {
  // Besides the per-run state, also clears the modes and values that persist across runs.
  reset_for_run(false);
  last_ = {};
  index_values_ = {};
  last_compact_ = false;
  load_mode_ = false;
  load_error_ = false;
  declaration_mode_ = false;
}

// next_pool_ starts at 1, so pool index 0 is never handed out. This lets a texts_ entry of 0, as
// push_number writes it, mark a number.
void Evaluator::reset_for_run(bool real_arithmetic) {
  real_arithmetic_ = real_arithmetic;
  next_pool_ = 1;
  top_ = 0;
  index_depth_ = 0;
  index_count_ = 0;
  last_.whole = false;
  ints_[0] = 0;
  reals_[0] = 0.0;
  texts_[0] = 0;
  ok_ = true;
}

// A truncated record or a null routine fails with a message. ok_ is cleared on any routine
// failure, even when that routine returned false without calling fail.
bool Evaluator::run(ExpressionBytes bytes, bool real_arithmetic) {
  reset_for_run(real_arithmetic);
  last_compact_ = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 3) return fail(msg::kUnknownOpcode);
    opcode_ = bytes[pos];
    const std::size_t length = load_le16(bytes.data() + pos + 1);
    if (length > bytes.size() - pos - 3) return fail(msg::kUnknownOpcode);
    const Routine routine = kRoutines[opcode_];
    if (routine == nullptr) return fail(msg::kUnknownOpcode);
    if (!(this->*routine)(bytes.subspan(pos + 3, length))) {
      ok_ = false;
      return false;
    }
    pos += 3 + length;
  }
  return true;
}

bool Evaluator::fail(std::uint32_t number) {
  messages_.show_message_at(number, true);
  ok_ = false;
  return false;
}

// Both forms of the number are computed, and push_number stores the one the current arithmetic
// uses.
bool Evaluator::push_int(std::int64_t v) {
  return push_number(v, static_cast<double>(v));
}
bool Evaluator::push_real(double v) {
  return push_number(trunc_to_i64(v), v);
}

// Only one number slot is written; the other keeps its previous content.
bool Evaluator::push_number(std::int64_t i, double r) {
  if (top_ >= kStackSize) return fail(msg::kUnknownOpcode);
  if (real_now())
    reals_[top_] = r;
  else
    ints_[top_] = i;
  texts_[top_] = 0;
  ++top_;
  return true;
}

// Pushes a text entry with an empty pool buffer and hands the buffer out.
bool Evaluator::push_text_slot(std::string*& buffer) {
  // Both the stack and the pool are bounded. The entry's number slots are zeroed.
  if (top_ >= kStackSize || next_pool_ >= kPoolSize) return fail(msg::kUnknownOpcode);
  ints_[top_] = 0;
  reals_[top_] = 0.0;
  texts_[top_] = static_cast<std::uint16_t>(next_pool_);
  buffer = &pool_[next_pool_++];
  buffer->clear();
  ++top_;
  return true;
}

bool Evaluator::need(std::size_t operands) {
  if (top_ < operands) return fail(msg::kUnknownOpcode);
  return true;
}

// ---- numbers and texts

bool Evaluator::op_byte(ExpressionBytes p) {
  if (p.size() != 1) return fail(msg::kUnknownOpcode);
  return push_int(static_cast<std::int8_t>(p[0]));
}
bool Evaluator::op_word(ExpressionBytes p) {
  if (p.size() != 2) return fail(msg::kUnknownOpcode);
  return push_int(static_cast<std::int16_t>(load_le16(p.data())));
}
bool Evaluator::op_int(ExpressionBytes p) {
  if (p.size() != 4) return fail(msg::kUnknownOpcode);
  return push_int(static_cast<std::int32_t>(load_le32(p.data())));
}
bool Evaluator::op_long(ExpressionBytes p) {
  if (p.size() != 8) return fail(msg::kUnknownOpcode);
  return push_int(ByteReader(p).i64());
}
bool Evaluator::op_double(ExpressionBytes p) {
  if (p.size() != 8) return fail(msg::kUnknownOpcode);
  return push_real(ByteReader(p).f64());
}

// The payload needs at least the two quote bytes.
bool Evaluator::op_text(ExpressionBytes p) {
  if (p.size() < 2) return fail(msg::kUnknownOpcode);
  std::string* buffer = nullptr;
  if (!push_text_slot(buffer)) return false;
  decode_text_literal_into(p, *buffer);
  return true;
}

bool Evaluator::op_negate(ExpressionBytes) {
  if (!need(1)) return false;
  const std::size_t t = top_ - 1;
  if (real_now())
    reals_[t] = -reals_[t];
  else
    ints_[t] = wrap_neg(ints_[t]);
  return true;
}

// A text is left unchanged. Reals are written in fixed notation with six decimals, so 2.5 becomes
// "2.500000", and integers in decimal. 400 bytes hold the longest fixed-notation double, 309
// integer digits plus sign, point and decimals.
bool Evaluator::op_to_text(ExpressionBytes) {
  if (!need(1)) return false;
  const std::size_t t = top_ - 1;
  if (is_text(t)) return true;
  char buf[400];
  std::to_chars_result r{};
  if (real_now())
    r = std::to_chars(buf, buf + sizeof buf, reals_[t], std::chars_format::fixed, 6);
  else
    r = std::to_chars(buf, buf + sizeof buf, ints_[t]);
  if (next_pool_ >= kPoolSize) return fail(msg::kUnknownOpcode);
  texts_[t] = static_cast<std::uint16_t>(next_pool_);
  pool_[next_pool_++].assign(buf, r.ptr);
  ints_[t] = 0;
  reals_[t] = 0.0;
  return true;
}

// The whole text must be read as one number, including any hexadecimal form. Both number slots are
// set, so either arithmetic finds the value.
bool Evaluator::text_to_number(std::string_view text) {
  const std::size_t t = top_ - 1;
  texts_[t] = 0;
  using number_text::Form;
  const number_text::Reading number = number_text::read(text);
  // Here a hexadecimal number must fill the whole text.
  if (number.length != text.size() || number.form == Form::kBadHexadecimal ||
      number.form == Form::kNotNumeric)
    return fail(msg::kTextNotNumeric);
  if (number.form == Form::kReal || (number.form == Form::kInteger && real_now())) {
    ints_[t] = trunc_to_i64(number.real);
    reals_[t] = number.real;
    return true;
  }
  ints_[t] = number.integer;
  reals_[t] = static_cast<double>(number.integer);
  return true;
}

bool Evaluator::op_to_number(ExpressionBytes) {
  if (!need(1)) return false;
  // A number passes through unchanged.
  if (!is_text(top_ - 1)) return true;
  scratch_.assign(pool_[texts_[top_ - 1]]);
  return text_to_number(scratch_);
}

// ---- operators

bool Evaluator::op_add(ExpressionBytes) {
  // Two texts are concatenated, up to kMaxTextBytes; two numbers are added; a text with a number
  // fails. The left entry keeps its pool index, so a text result stays a text.
  if (!need(2)) return false;
  const std::size_t l = top_ - 2, r = top_ - 1;
  if (is_text(l) != is_text(r)) return fail(msg::kTextMixedWithNumber);
  --top_;
  if (is_text(l)) {
    std::string& left = pool_[texts_[l]];
    if (left.size() + pool_[texts_[r]].size() > kMaxTextBytes) return fail(msg::kOutOfMemory);
    left += pool_[texts_[r]];
  } else if (real_now()) {
    reals_[l] += reals_[r];
  } else {
    ints_[l] = wrap_add(ints_[l], ints_[r]);
  }
  return true;
}

// The result is marked as a number and is computed from the operands' number slots. In real
// arithmetic '%' keeps the left operand. In integer arithmetic, division or remainder by zero
// gives 0, so 7 / 0 is 0.
bool Evaluator::op_arith(ExpressionBytes) {
  if (!need(2)) return false;
  const std::size_t l = --top_ - 1, r = top_;
  texts_[l] = 0;
  if (real_now()) {
    double& a = reals_[l];
    const double b = reals_[r];
    switch (opcode_) {
      case '-':
        a -= b;
        break;
      case '*':
        a *= b;
        break;
      case '/':
        a = b == 0.0 ? 0.0 : a / b;
        break;
      default:
        break;  // '%': the right operand is dropped
    }
    return true;
  }
  std::int64_t& a = ints_[l];
  const std::int64_t b = ints_[r];
  switch (opcode_) {
    case '-':
      a = wrap_sub(a, b);
      break;
    case '*':
      a = wrap_mul(a, b);
      break;
    case '/':
      a = b == 0 ? 0 : wrap_div(a, b);
      break;
    default:
      a = b == 0 ? 0 : wrap_rem(a, b);
      break;
  }
  return true;
}

// Two texts compare by content, a text with a number fails. The result is a number written to both
// slots.
bool Evaluator::op_equal(ExpressionBytes) {
  if (!need(2)) return false;
  const std::size_t l = --top_ - 1, r = top_;
  bool equal = false;
  if (is_text(l) || is_text(r)) {
    if (is_text(l) != is_text(r)) return fail(msg::kTextMixedWithNumber);
    equal = pool_[texts_[l]] == pool_[texts_[r]];
    texts_[l] = 0;
  } else if (real_now()) {
    equal = !(reals_[l] < reals_[r] || reals_[l] > reals_[r]);
  } else {
    equal = ints_[l] == ints_[r];
  }
  const bool result = opcode_ == '=' ? equal : !equal;
  ints_[l] = result ? 1 : 0;
  reals_[l] = result ? 1.0 : 0.0;
  return true;
}

// In real arithmetic '<' and 'S' are computed as negations, so a comparison involving NaN makes
// '<' and 'S' give 1 and '>' and 'Z' give 0. Only the current arithmetic's slot receives the
// result.
bool Evaluator::op_compare(ExpressionBytes) {
  if (!need(2)) return false;
  const std::size_t l = --top_ - 1, r = top_;
  texts_[l] = 0;
  bool result = false;
  if (real_now()) {
    const double a = reals_[l], b = reals_[r];
    switch (opcode_) {
      case '>':
        result = a > b;
        break;
      case '<':
        result = !(a >= b);
        break;
      case 'Z':
        result = a >= b;
        break;
      default:
        result = !(a > b);
        break;  // 'S'
    }
    reals_[l] = result ? 1.0 : 0.0;
    return true;
  }
  const std::int64_t a = ints_[l], b = ints_[r];
  switch (opcode_) {
    case '>':
      result = a > b;
      break;
    case '<':
      result = a < b;
      break;
    case 'Z':
      result = a >= b;
      break;
    default:
      result = a <= b;
      break;
  }
  ints_[l] = result ? 1 : 0;
  return true;
}

// In real arithmetic only the text mark is cleared, and the left value stays as it was.
bool Evaluator::op_bitwise(ExpressionBytes) {
  if (!need(2)) return false;
  const std::size_t l = --top_ - 1, r = top_;
  texts_[l] = 0;
  if (real_now()) return true;  // the right operand is dropped
  switch (opcode_) {
    case 'A':
      ints_[l] &= ints_[r];
      break;
    case 'O':
      ints_[l] |= ints_[r];
      break;
    default:
      ints_[l] ^= ints_[r];
      break;
  }
  return true;
}

// Operands count as true when nonzero: 2 & 0 gives 0, and 2 | 0 gives 1.
bool Evaluator::op_logical(ExpressionBytes) {
  if (!need(2)) return false;
  const std::size_t l = --top_ - 1, r = top_;
  texts_[l] = 0;
  if (real_now()) {
    const bool a = reals_[l] != 0.0, b = reals_[r] != 0.0;
    reals_[l] = (opcode_ == '&' ? (a && b) : (a || b)) ? 1.0 : 0.0;
  } else {
    const bool a = ints_[l] != 0, b = ints_[r] != 0;
    ints_[l] = (opcode_ == '&' ? (a && b) : (a || b)) ? 1 : 0;
  }
  return true;
}

// ',' only separates records and leaves the stack unchanged.
bool Evaluator::op_separator(ExpressionBytes) {
  return true;
}

}  // namespace mireta::vm
