/*
 * Rebuilds infix text from compiled postfix expression records by replaying the evaluator's stack
 * with text nodes instead of values. run reads each record as an opcode byte, a 16-bit size and a
 * payload, and record dispatches on the opcode. Operands push a Node holding their text and the
 * precedence of their loosest top-level operator; operators pop their operands and push one
 * combined node, adding parentheses only where precedence demands. A 'V' record opens an index
 * list that remembers the stack height so operators inside it cannot reach below it, and ')' folds
 * the list back into one operand.
 */
#include "build/expression_printer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"
#include "platform/encoding.h"

namespace mireta::build {
namespace {

// kAtom outranks every binary level, so atoms are never wrapped; kUnary (11) sits above the
// highest binary level (10), so a negation is never wrapped as a binary operand, while any binary
// result is wrapped when negated.
constexpr int kAtom = 100;
constexpr int kUnary = 11;

// One printed subexpression; precedence is what the parenthesis decisions in negate and binary
// compare against.
struct Node {
  std::string text;
  int precedence = kAtom;
  bool number = false;  // a literal the parser would fold into a preceding '-'
};

struct BinarySpelling {
  char opcode;
  const char* spelling;
  int precedence;
};

// Levels rise from ',' at 1 to the multiplicative operators at 10; operators sharing a level, such
// as == and !=, associate left in binary().
constexpr BinarySpelling kBinary[] = {
    {',', ",", 1},  {'|', "||", 2}, {'&', "&&", 3}, {'O', "|", 4},  {'^', "^", 5},  {'A', "&", 6},
    {'=', "==", 7}, {'!', "!=", 7}, {'<', "<", 8},  {'S', "<=", 8}, {'>', ">", 8},  {'Z', ">=", 8},
    {'+', "+", 9},  {'-', "-", 9},  {'*', "*", 10}, {'/', "/", 10}, {'%', "%", 10},
};

// Returns nullptr for any opcode not in kBinary, which is how binary() rejects unknown records.
const BinarySpelling* binary_spelling(std::uint8_t opcode) {
  for (const BinarySpelling& b : kBinary)
    if (b.opcode == opcode) return &b;
  return nullptr;
}

std::string wrap(const Node& n, bool needs) {
  return needs ? "(" + n.text + ")" : n.text;
}

// Sign-extends a little-endian value of p.size() bytes by shifting its top byte up to bit 63 and
// shifting back arithmetically. Example: the single byte 0xFF loads as 255, the shift is 56, and
// the result is -1.
std::int64_t signed_le(std::span<const std::uint8_t> p) {
  const std::uint64_t v = load_le(p.data(), p.size());
  const unsigned shift = static_cast<unsigned>(64 - 8 * p.size());
  return static_cast<std::int64_t>(v << shift) >> shift;
}

// The payload is a prefix byte followed by the variable number in two bytes; only the prefixes '#'
// and '`' are printed before the '$'. Example: '#', 0x10, 0x00 gives "#$16".
std::string variable_text(std::span<const std::uint8_t> p) {
  const unsigned number = load_le16(p.data() + 1);
  std::string prefix;
  if (p[0] == '#' || p[0] == '`') prefix = std::string(1, static_cast<char>(p[0]));
  return prefix + "$" + std::to_string(number);
}

class Printer {
 public:
  // A truncated record or one that record() rejects ends the run with nullopt.
  std::optional<std::string> run(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    while (r.remaining() > 0) {
      const std::uint8_t op = r.u8();
      const std::uint16_t size = r.u16();
      std::span<const std::uint8_t> payload = r.bytes(size);
      if (!r.ok() || !record(op, payload)) return std::nullopt;
    }
    // Two operands left with no operator between them, or a 'V' without its ')', fail here.
    if (!lists_.empty() || stack_.size() != 1) return std::nullopt;
    return stack_.back().text;
  }

 private:
  bool record(std::uint8_t op, std::span<const std::uint8_t> p) {
    switch (op) {
      case 'B':
      case 'W':
      case 'I':
      case 'L':
        return integer(op, p);
      case 'F':
        return real(p);
      case 'M':
        return text(p);
      case 'H':
        return push_variable(p, "");
      case 'v':
        return push_variable(p, "[]");
      case 'V':
        // The list's start is the current stack height, so has_operands cannot consume nodes
        // pushed before the list opened.
        if (p.size() != 3) return false;
        lists_.push_back({stack_.size(), variable_text(p)});
        return true;
      case ')':
        return close_list(p);
      case 'R':
        return negate(p);
      case 's':
        return convert(p, "str");
      case 'i':
        return convert(p, "num");
      default:
        return binary(op, p);
    }
  }

  bool integer(std::uint8_t op, std::span<const std::uint8_t> p) {
    const std::size_t width = op == 'B' ? 1 : op == 'W' ? 2 : op == 'I' ? 4 : 8;
    if (p.size() != width) return false;
    stack_.push_back({std::to_string(signed_le(p)), kAtom, true});
    return true;
  }

  bool real(std::span<const std::uint8_t> p) {
    if (p.size() != 8) return false;
    ByteReader r(p);
    stack_.push_back({print_real(r.f64()), kAtom, true});
    return true;
  }

  bool text(std::span<const std::uint8_t> p) {
    // The stored payload keeps both quotes; a body containing its own quote character is refused
    // because it could not be read back as one text.
    if (p.size() < 2 || p.front() != p.back()) return false;
    const char quote = static_cast<char>(p.front());
    if (quote != '"' && quote != '\'') return false;
    std::string_view body(reinterpret_cast<const char*>(p.data()) + 1, p.size() - 2);
    if (body.find(quote) != std::string_view::npos) return false;
    // The body is converted from CP932 to UTF-8 for the printed form.
    stack_.push_back({quote + platform::cp932_to_utf8(body) + quote, kAtom, false});
    return true;
  }

  bool push_variable(std::span<const std::uint8_t> p, const char* suffix) {
    if (p.size() != 3) return false;
    stack_.push_back({variable_text(p) + suffix, kAtom, false});
    return true;
  }

  bool close_list(std::span<const std::uint8_t> p) {
    // Exactly one node must sit above the list start; several indexes arrive already joined by ','
    // records. Example: V $5, B 1, B 2, ',', ')' prints "$5[1, 2]".
    if (!p.empty() || lists_.empty()) return false;
    const List list = lists_.back();
    lists_.pop_back();
    if (stack_.size() != list.start + 1) return false;
    Node inner = stack_.back();
    stack_.pop_back();
    stack_.push_back({list.variable + "[" + inner.text + "]", kAtom, false});
    return true;
  }

  bool negate(std::span<const std::uint8_t> p) {
    if (!p.empty() || !has_operands(1)) return false;
    Node& n = stack_.back();
    // Rewrites the top node in place: "$1 + $2" becomes "-($1 + $2)", $3 becomes "-$3", and the
    // literal 5 becomes "-(5)".
    n = {"-" + wrap(n, n.number || n.precedence < kUnary), kUnary, false};
    return true;
  }

  bool convert(std::span<const std::uint8_t> p, const char* name) {
    if (!p.empty() || !has_operands(1)) return false;
    Node& n = stack_.back();
    // The call parentheses already enclose the operand, so the result is an atom.
    n = {std::string(name) + "(" + n.text + ")", kAtom, false};
    return true;
  }

  bool binary(std::uint8_t op, std::span<const std::uint8_t> p) {
    const BinarySpelling* b = binary_spelling(op);
    if (b == nullptr || !p.empty() || !has_operands(2)) return false;
    Node right = stack_.back();
    stack_.pop_back();
    Node& left = stack_.back();
    const std::string joiner = op == ',' ? ", " : std::string(" ") + b->spelling + " ";
    // Left is wrapped only when strictly looser and right also when equal, because one level
    // associates left: $1 - ($2 - $3) keeps its parentheses while ($1 - $2) - $3 prints as $1 - $2
    // - $3.
    left = {wrap(left, left.precedence < b->precedence) + joiner +
                wrap(right, right.precedence <= b->precedence),
            b->precedence, false};
    return true;
  }

  bool has_operands(std::size_t n) const {
    // Operands are counted only above the innermost open list's start.
    const std::size_t floor = lists_.empty() ? 0 : lists_.back().start;
    return stack_.size() >= floor + n;
  }

  struct List {
    std::size_t start;
    std::string variable;
  };
  std::vector<Node> stack_;
  std::vector<List> lists_;
};

}  // namespace

std::optional<std::string> print_expression(std::span<const std::uint8_t> bytes) {
  // A fresh Printer per call, since its stacks hold the state of one expression.
  return Printer().run(bytes);
}

std::string print_real(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[40];
  // Tries 1 to 17 significant digits and keeps the first text strtod reads back to the same
  // double; 17 always suffice. Example: 0.1 stops at precision 1 with "0.1".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::string s = buf;
  // %g prints 3.0 as "3", so ".0" keeps an integral value real when read again; "1e+20" already
  // has its 'e'.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace mireta::build
