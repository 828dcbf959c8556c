/*
 * Compiles an expression's tokens into bytes through ExpressionAssembler, in postfix order:
 * operands first, then each operator. Precedence climbing handles binary operators, with unary
 * minus, literals, text, variables and the str/num conversions below it. While parsing it records
 * whether any part is real and the highest variable number used. expression_is_real works the
 * other way, reading compiled bytes to decide whether an expression is real.
 */
#include "build/expression_parser.h"

#include <array>
#include <limits>

#include "base/byte_reader.h"
#include "platform/encoding.h"
#include "qbn_writer/expression_assembler.h"

namespace mireta::build {
namespace {

struct BinaryOperator {
  std::string_view spelling;
  int precedence;
  char opcode;
};

// Higher precedence binds tighter, and comma is lowest. Each operator compiles to the single
// opcode character shown.
constexpr std::array<BinaryOperator, 17> kBinary = {{
    {",", 1, ','},
    {"||", 2, '|'},
    {"&&", 3, '&'},
    {"|", 4, 'O'},
    {"^", 5, '^'},
    {"&", 6, 'A'},
    {"==", 7, '='},
    {"!=", 7, '!'},
    {"<", 8, '<'},
    {"<=", 8, 'S'},
    {">", 8, '>'},
    {">=", 8, 'Z'},
    {"+", 9, '+'},
    {"-", 9, '-'},
    {"*", 10, '*'},
    {"/", 10, '/'},
    {"%", 10, '%'},
}};

const BinaryOperator* binary_operator(const Token& t) {
  if (t.kind != TokenKind::kOperator) return nullptr;
  for (const BinaryOperator& op : kBinary)
    if (t.text == op.spelling) return &op;
  return nullptr;
}

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::size_t& pos, const VariableScope& scope)
      : t_(tokens), pos_(pos), scope_(scope) {}

  // Parsing starts at `pos` and leaves it just past the expression, which may stop before the end
  // of the line. Only the first error found is reported.
  std::optional<ParsedExpression> run(std::string& error) {
    if (!binary(1)) {
      error = error_;
      return std::nullopt;
    }
    out_.bytes = asm_.bytes();
    return out_;
  }

 private:
  const Token& peek() const { return t_[pos_]; }
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool expect(std::string_view op) {
    if (!peek().is(op)) return fail("expected '" + std::string(op) + "'");
    ++pos_;
    return true;
  }

  // The right operand is parsed at precedence + 1, so operators of equal precedence group to the
  // left. Trace for 1+2*3: 1 is read; "+" parses binary(10), which reads 2, sees "*" at 10, reads
  // 3 and emits "*"; then "+" is emitted, giving 1 2 3 * +.
  bool binary(int min_precedence) {
    if (!unary()) return false;
    while (const BinaryOperator* op = binary_operator(peek())) {
      if (op->precedence < min_precedence) break;
      ++pos_;
      if (!binary(op->precedence + 1)) return false;
      asm_.op(op->opcode);
    }
    return true;
  }

  // A minus right before a number becomes a negative literal. Otherwise the operand is emitted,
  // then 'R'. For "--5" the first minus sees another "-", recurses to the literal -5, and emits
  // 'R' after it.
  bool unary() {
    if (!peek().is("-")) return primary();
    ++pos_;
    if (peek().kind == TokenKind::kInteger || peek().kind == TokenKind::kReal)
      return literal(/*negative=*/true);
    if (!unary()) return false;
    asm_.op('R');
    return true;
  }

  bool primary() {
    const Token& t = peek();
    switch (t.kind) {
      case TokenKind::kInteger:
      case TokenKind::kReal:
        return literal(false);
      case TokenKind::kText:
        return text();
      case TokenKind::kVariable:
      case TokenKind::kName:
        return operand('$');
      case TokenKind::kOperator:
        // The '#' and '`' prefixes mark other operand kinds and go to the assembler as the prefix
        // character.
        if (t.is("#") || t.is("`")) {
          ++pos_;
          return operand(t.text[0]);
        }
        if (t.is("(")) {
          ++pos_;
          return binary(1) && expect(")");
        }
        return fail("unexpected '" + t.text + "' in an expression");
      case TokenKind::kEnd:
        break;
    }
    return fail("an expression is missing");
  }

  // Integers take the smallest encoding that holds them: -128 to 127 a byte, then 16, 32 and 64
  // bits. -200 becomes a word. A negative literal may reach 2^63, where 0 - integer wraps to the
  // int64 minimum.
  bool literal(bool negative) {
    const Token& t = peek();
    ++pos_;
    if (t.kind == TokenKind::kReal) {
      out_.real = true;
      asm_.real_number(negative ? -t.real : t.real);
      return true;
    }
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    if (t.integer > kMaxPositive + (negative ? 1 : 0)) return fail("number out of range");
    const std::int64_t v =
        negative ? static_cast<std::int64_t>(0 - t.integer) : static_cast<std::int64_t>(t.integer);
    if (v >= -128 && v <= 127) {
      asm_.byte_number(static_cast<std::int8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      asm_.word_number(static_cast<std::int16_t>(v));
    } else if (v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max()) {
      asm_.int_number(static_cast<std::int32_t>(v));
    } else {
      asm_.long_number(v);
    }
    return true;
  }

  // Source text is UTF-8; it is stored as CP932 with its original quote character.
  bool text() {
    const Token& t = peek();
    ++pos_;
    std::optional<std::string> cp932 = platform::utf8_to_cp932(t.text);
    if (!cp932) return fail("text has a character that CP932 cannot hold");
    asm_.text(*cp932, t.quote);
    return true;
  }

  bool conversion(char opcode) {
    ++pos_;
    if (!expect("(") || !binary(1) || !expect(")")) return false;
    asm_.op(opcode);
    return true;
  }

  // A name followed by "(" is a function call: str compiles to 's' and num to 'i'. Any variable
  // sets the real flag when the scope marks it real and raises max_variable. "x" compiles as a
  // plain variable and "x[]" as the whole variable. "x[e]" compiles as an index list; its index is
  // parsed at precedence 1, so "x[1, 2]" joins indices with the comma operator.
  bool operand(char prefix) {
    const Token& t = peek();
    if (prefix == '$' && t.kind == TokenKind::kName && t_[pos_ + 1].is("(")) {
      if (t.text == "str") return conversion('s');
      if (t.text == "num") return conversion('i');
      return fail("unknown function '" + t.text + "'");
    }
    std::uint16_t number = 0;
    if (t.kind == TokenKind::kVariable) {
      number = static_cast<std::uint16_t>(t.integer);
    } else if (t.kind == TokenKind::kName) {
      std::optional<std::uint16_t> found = scope_.find(t.text);
      if (!found) return fail("unknown variable '" + t.text + "'");
      number = *found;
    } else {
      return fail("a variable must follow '" + std::string(1, prefix) + "'");
    }
    ++pos_;
    if (scope_.is_real(number)) out_.real = true;
    if (number > out_.max_variable) out_.max_variable = number;
    if (!peek().is("[")) {
      asm_.variable(number, prefix);
      return true;
    }
    ++pos_;
    if (peek().is("]")) {
      ++pos_;
      asm_.whole_variable(number, prefix);
      return true;
    }
    asm_.index_list(number, prefix);
    if (!binary(1) || !expect("]")) return false;
    asm_.close_index();
    return true;
  }

  const std::vector<Token>& t_;
  std::size_t& pos_;
  const VariableScope& scope_;
  qbn_writer::ExpressionAssembler asm_;
  ParsedExpression out_;
  std::string error_;
};

}  // namespace

std::optional<ParsedExpression> parse_expression(const std::vector<Token>& tokens, std::size_t& pos,
                                                 const VariableScope& scope, std::string& error) {
  return Parser(tokens, pos, scope).run(error);
}

// Walks records of one opcode byte, a 16-bit size and its payload, stopping at a short or
// truncated record. An 'F' record makes the expression real. So does an 'H', 'V' or 'v' record
// with a 3-byte payload whose little-endian bytes 1 to 2 name a real variable: payload [x, 0xE8,
// 0x03] names 1000.
bool expression_is_real(const std::vector<std::uint8_t>& bytes, const VariableScope& scope) {
  ByteReader r(bytes);
  while (r.ok() && r.remaining() >= 3) {
    const std::uint8_t op = r.u8();
    const std::uint16_t size = r.u16();
    std::span<const std::uint8_t> payload = r.bytes(size);
    if (!r.ok()) return false;
    if (op == 'F') return true;
    if ((op == 'H' || op == 'V' || op == 'v') && payload.size() == 3 &&
        scope.is_real(load_le16(payload.data() + 1)))
      return true;
  }
  return false;
}

}  // namespace mireta::build
