// Decoding expression records into their compact form. The decoder follows
// the operand stack record by record, so every stack position, index count
// and arithmetic is known before the first evaluation; whatever it cannot fix
// in advance (a text, a malformed record, an index list that reaches below
// its own start) leaves the expression to the byte form.
#include "vm/compact_expression.h"

#include "base/byte_reader.h"
#include "vm/compact_operators.h"
#include "vm/variable_access.h"

namespace mireta::vm {
namespace {

// Limit on the number of decoded operations. 0xFFFF is the largest value the 16-bit
// CompactForm::length can hold, so a longer decode is refused rather than truncated.
constexpr std::size_t kMaxOps = 0xFFFF;

// Maps a two-operand record opcode to its compact code, one to one; for example 'Z' gives
// kGreaterEqual. nullopt makes the default branch of Decoder::record reject the record.
std::optional<CompactCode> binary_code(std::uint8_t opcode) {
  switch (opcode) {
    case '+':
      return CompactCode::kAdd;
    case '-':
      return CompactCode::kSubtract;
    case '*':
      return CompactCode::kMultiply;
    case '/':
      return CompactCode::kDivide;
    case '%':
      return CompactCode::kRemainder;
    case '=':
      return CompactCode::kEqual;
    case '!':
      return CompactCode::kNotEqual;
    case '>':
      return CompactCode::kGreater;
    case '<':
      return CompactCode::kLess;
    case 'Z':
      return CompactCode::kGreaterEqual;
    case 'S':
      return CompactCode::kLessEqual;
    case 'A':
      return CompactCode::kBitAnd;
    case 'O':
      return CompactCode::kBitOr;
    case '^':
      return CompactCode::kBitXor;
    case '&':
      return CompactCode::kLogicalAnd;
    case '|':
      return CompactCode::kLogicalOr;
    default:
      return std::nullopt;
  }
}

// The variable numbers for which open() refuses an index list, which keeps such expressions in
// byte form.
bool is_indirect(std::uint32_t v) {
  return v == 50 || v == 51 || v == 52 || v == 70;
}

// The prefix byte of an H or V payload that turns the operand into a reference rather than a
// value.
bool is_reference_prefix(std::uint8_t prefix) {
  return prefix == 0x60 || prefix == 0x23;
}

constexpr std::uint8_t code_byte(CompactCode c) {
  return static_cast<std::uint8_t>(c);
}

// Simulates the operand stack while it appends one or more ops per record to out_. top_ is the
// depth the evaluation will reach, and lists_ holds the open index lists, innermost last. Any
// method returning false abandons the whole compact form.
class Decoder {
 public:
  // out_ is borrowed and only appended to, so it must outlive the decoder.
  Decoder(bool real_arithmetic, std::vector<CompactOp>& out) : real_(real_arithmetic), out_(out) {}

  // Each payload length is checked before it is read, so a short payload fails here instead of
  // reading out of range. For example, 'W' with payload 34 12 pushes 0x1234, sign-extended from 16
  // bits. ',' emits nothing and leaves the depth unchanged.
  bool record(std::uint8_t opcode, std::span<const std::uint8_t> p) {
    switch (opcode) {
      case 'B':
        return p.size() == 1 && push_integer(static_cast<std::int8_t>(p[0]));
      case 'W':
        return p.size() == 2 && push_integer(static_cast<std::int16_t>(load_le16(p.data())));
      case 'I':
        return p.size() == 4 && push_integer(static_cast<std::int32_t>(load_le32(p.data())));
      case 'L':
        return p.size() == 8 && push_integer(ByteReader(p).i64());
      case 'F':
        return p.size() == 8 && push_real(ByteReader(p).f64());
      case 'H':
        // Layout: a prefix byte, then a little-endian 16-bit variable number at offset 1.
        return p.size() == 3 && variable(load_le16(p.data() + 1), is_reference_prefix(p[0]));
      case 'v':
        return p.size() == 3 && whole(load_le16(p.data() + 1));
      case 'V':
        return p.size() == 3 && open(load_le16(p.data() + 1), is_reference_prefix(p[0]));
      case ')':
        return close();
      case 'R':
        return negate();
      case ',':
        return true;
      default:
        if (auto code = binary_code(opcode)) return binary(*code);
        return false;  // texts, conversions and unknown opcodes
    }
  }

  // Complete only when every V record has been closed by a ')'.
  bool finish() const { return lists_.empty(); }

 private:
  // start is the depth before the kOpenIndex placeholder was pushed, so the placeholder sits at
  // position start and the indices sit above it.
  struct List {
    std::size_t start;
    std::uint32_t variable;
    bool reference;
  };

  // Real arithmetic applies only at the outermost level. Inside an index list every operation is
  // integer, even in a real expression.
  bool real_now() const { return real_ && lists_.empty(); }
  // The lowest stack position operations of the current level may read.
  std::size_t floor() const { return lists_.empty() ? 0 : lists_.back().start + 1; }

  // Refuses once the op list is full or the simulated depth would pass kCompactStackSize; with 64
  // entries already on the stack, one more push fails. This puts the depth limit at decode time.
  bool emit(CompactOp op, std::size_t pushes) {
    if (out_.size() >= kMaxOps || top_ + pushes > kCompactStackSize) return false;
    out_.push_back(op);
    top_ += pushes;
    return true;
  }
  bool emit_code(CompactCode integer_code, CompactCode real_code, std::uint32_t v) {
    CompactOp op;
    op.code = code_byte(real_now() ? real_code : integer_code);
    op.variable = v;
    return emit(op, 1);
  }
  // back 1 means the last op and back 2 the one before it. Returns false when fewer ops exist.
  bool last_is_constant(std::size_t back) const {
    if (out_.size() < back) return false;
    const std::uint8_t c = out_[out_.size() - back].code;
    return c == code_byte(CompactCode::kPushInteger) || c == code_byte(CompactCode::kPushReal);
  }

  // The constant is stored in the form of the current level's arithmetic, so folding can combine
  // imm values directly. For example, B 05 at the top level of a real expression gives kPushReal
  // 5.0.
  bool push_integer(std::int64_t v) {
    CompactOp op;
    if (real_now()) {
      op.code = code_byte(CompactCode::kPushReal);
      op.imm.r = static_cast<double>(v);
    } else {
      op.code = code_byte(CompactCode::kPushInteger);
      op.imm.i = v;
    }
    return emit(op, 1);
  }
  // In integer context a real literal is converted with trunc_to_i64 and stored as an integer
  // push.
  bool push_real(double v) {
    CompactOp op;
    if (real_now()) {
      op.code = code_byte(CompactCode::kPushReal);
      op.imm.r = v;
    } else {
      op.code = code_byte(CompactCode::kPushInteger);
      op.imm.i = trunc_to_i64(v);
    }
    return emit(op, 1);
  }

  // Reference operands and script variables need no type check. A system variable is looked up by
  // number, and a text-typed one rejects the compact form.
  bool variable(std::uint32_t v, bool reference) {
    if (reference) return emit_code(CompactCode::kReferenceInteger, CompactCode::kReferenceReal, v);
    if (v >= kFirstScriptVariable)
      return emit_code(CompactCode::kLoadInteger, CompactCode::kLoadReal, v);
    const ValueType type = system_variable_type(v);
    if (type == ValueType::kText) return false;
    if (!emit_code(CompactCode::kSystemInteger, CompactCode::kSystemReal, v)) return false;
    // The flag is set only for integer-typed system variables other than 50 and 70.
    out_.back().flag = type == ValueType::kInteger && v != 50 && v != 70 ? 1 : 0;
    return true;
  }

  bool whole(std::uint32_t v) {
    return emit_code(CompactCode::kWholeInteger, CompactCode::kWholeReal, v);
  }

  // The placeholder is pushed at depth start and the list is remembered. Records inside the list
  // may only use positions from start+1 up (floor()).
  bool open(std::uint32_t v, bool reference) {
    if (is_indirect(v)) return false;
    if (!reference && v < kFirstScriptVariable && system_variable_type(v) == ValueType::kText)
      return false;
    const std::size_t start = top_;
    CompactOp op;
    op.code = code_byte(CompactCode::kOpenIndex);
    if (!emit(op, 1)) return false;
    lists_.push_back({start, v, reference});
    return true;
  }

  // With start 2 and top_ 5, the list holds 5-2-1 = 2 indices, and the element op collapses
  // placeholder and indices back to depth 3. real_now() is read after the pop, so the element op
  // takes the arithmetic of the enclosing level.
  bool close() {
    if (lists_.empty() || top_ < floor()) return false;
    const List list = lists_.back();
    lists_.pop_back();
    CompactOp op;
    op.code = code_byte(real_now() ? CompactCode::kElementReal : CompactCode::kElementInteger);
    op.variable = list.variable;
    if (list.reference)
      op.flag = kElementReference;
    else if (!real_now() && list.variable < kFirstScriptVariable &&
             system_variable_type(list.variable) == ValueType::kInteger)
      op.flag = kElementSystemInteger;
    op.count = static_cast<std::uint16_t>(top_ - list.start - 1);
    // Pushed directly rather than through emit because the stack shrinks here, so only the
    // op-count limit applies.
    if (out_.size() >= kMaxOps) return false;
    out_.push_back(op);
    top_ = list.start + 1;
    return true;
  }

  // Needs one operand at the current level. A constant operand is negated in place, so R after B
  // 05 leaves a single kPushInteger -5 and no extra op. The depth never changes.
  bool negate() {
    if (top_ < floor() + 1) return false;
    if (last_is_constant(1)) {
      CompactOp& c = out_.back();
      if (c.code == code_byte(CompactCode::kPushReal))
        c.imm.r = -c.imm.r;
      else
        c.imm.i = wrap_neg(c.imm.i);
      return true;
    }
    CompactOp op;
    op.code = code_byte(real_now() ? CompactCode::kNegateReal : CompactCode::kNegateInteger);
    if (out_.size() >= kMaxOps) return false;
    out_.push_back(op);
    return true;
  }

  // Needs two operands above floor(). Two constants fold into the left one: B 3, B 4, '+' in
  // integer context becomes one kPushInteger 7. A constant right operand becomes the immediate
  // form instead. Every path lowers top_ by one.
  bool binary(CompactCode code) {
    if (top_ < floor() + 2) return false;
    const bool real = real_now();
    const std::uint8_t base = static_cast<std::uint8_t>(static_cast<std::uint8_t>(code) +
                                                        (real ? kRealForm : std::uint8_t{0}));
    if (last_is_constant(1) && last_is_constant(2)) {
      // Both operands are constants: the result is one.
      const CompactOp right = out_.back();
      out_.pop_back();
      CompactOp& left = out_.back();
      if (real)
        left.imm.r = real_binary(code, left.imm.r, right.imm.r);
      else
        left.imm.i = integer_binary(code, left.imm.i, right.imm.i);
      --top_;
      return true;
    }
    if (last_is_constant(1)) {
      // The right constant's op is rewritten in place into the immediate binary op, keeping its
      // imm as the right operand.
      out_.back().code = static_cast<std::uint8_t>(base + kImmediateForm);
      --top_;
      return true;
    }
    CompactOp op;
    op.code = base;
    if (out_.size() >= kMaxOps) return false;
    out_.push_back(op);
    --top_;
    return true;
  }

  bool real_;
  std::vector<CompactOp>& out_;
  std::vector<List> lists_;
  std::size_t top_ = 0;
};

}  // namespace

// Records use the same framing as Evaluator::run: an opcode byte, a little-endian 16-bit length,
// then the payload. For example, 'B' 01 00 05 is one record with a one-byte payload. A truncated
// header or payload fails and leaves out holding whatever was already appended.
bool compile_compact(std::span<const std::uint8_t> bytes, bool real_arithmetic,
                     std::vector<CompactOp>& out) {
  Decoder decoder(real_arithmetic, out);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 3) return false;
    const std::uint8_t opcode = bytes[pos];
    const std::size_t length = load_le16(bytes.data() + pos + 1);
    if (length > bytes.size() - pos - 3) return false;
    if (!decoder.record(opcode, bytes.subspan(pos + 3, length))) return false;
    pos += 3 + length;
  }
  return decoder.finish();
}

}  // namespace mireta::vm
