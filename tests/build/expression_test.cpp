// Infix expressions compile to the evaluator's postfix records and print back.
#include <gtest/gtest.h>

#include <functional>

#include "build/expression_parser.h"
#include "build/expression_printer.h"
#include "build/lexer.h"
#include "qbn_writer/expression_assembler.h"

namespace mireta::build {
namespace {

using Asm = qbn_writer::ExpressionAssembler;

NameTable names() {
  NameTable t;
  // score and board are integer variables, while speed (1002) is listed in reals, which makes
  // expressions using it real.
  t.names = {{"score", 1000}, {"board", 1001}, {"speed", 1002}};
  t.reals = {1002};
  return t;
}

std::optional<ParsedExpression> parse(const std::string& text, std::string& error) {
  // Built once and kept for every call, since the scope holds a pointer to it.
  static const NameTable table = names();
  LexResult lex = tokenize(text);
  if (lex.error) {
    error = *lex.error;
    return std::nullopt;
  }
  std::size_t pos = 0;
  std::optional<ParsedExpression> e =
      parse_expression(lex.tokens, pos, VariableScope{&table, nullptr}, error);
  // A parse that stops before the end token is refused, so "1 2" fails rather than reading as 1.
  if (e && lex.tokens[pos].kind != TokenKind::kEnd) {
    error = "left over";
    return std::nullopt;
  }
  return e;
}

struct Case {
  const char* source;
  std::function<void(Asm&)> expected;
};

// Precedence shows in operator order; a literal takes the smallest record that holds it (-5 byte,
// 300 word, -70000 int, 5000000000 long); "-5" folds into the literal, while "-(5)" and "-score"
// use the negate operator 'R'.
const Case kCases[] = {
    {"1 + 2 * 3", [](Asm& a) { a.byte_number(1).byte_number(2).byte_number(3).op('*').op('+'); }},
    {"(1 + 2) * 3", [](Asm& a) { a.byte_number(1).byte_number(2).op('+').byte_number(3).op('*'); }},
    {"10 - 4 - 3", [](Asm& a) { a.byte_number(10).byte_number(4).op('-').byte_number(3).op('-'); }},
    {"1 || 2 && 3", [](Asm& a) { a.byte_number(1).byte_number(2).byte_number(3).op('&').op('|'); }},
    {"1 == 2 < 3", [](Asm& a) { a.byte_number(1).byte_number(2).byte_number(3).op('<').op('='); }},
    {"1 & 2 == 3", [](Asm& a) { a.byte_number(1).byte_number(2).byte_number(3).op('=').op('A'); }},
    {"1 | 2 ^ 3", [](Asm& a) { a.byte_number(1).byte_number(2).byte_number(3).op('^').op('O'); }},
    {"1 != 2", [](Asm& a) { a.byte_number(1).byte_number(2).op('!'); }},
    {"1 >= 2", [](Asm& a) { a.byte_number(1).byte_number(2).op('Z'); }},
    {"1 <= 2", [](Asm& a) { a.byte_number(1).byte_number(2).op('S'); }},
    {"1 > 2", [](Asm& a) { a.byte_number(1).byte_number(2).op('>'); }},
    {"7 / 2 % 3", [](Asm& a) { a.byte_number(7).byte_number(2).op('/').byte_number(3).op('%'); }},
    {"1, 2", [](Asm& a) { a.byte_number(1).byte_number(2).op(','); }},
    {"-5", [](Asm& a) { a.byte_number(-5); }},
    {"-(5)", [](Asm& a) { a.byte_number(5).op('R'); }},
    {"-score", [](Asm& a) { a.variable(1000).op('R'); }},
    {"3 - -5", [](Asm& a) { a.byte_number(3).byte_number(-5).op('-'); }},
    {"300", [](Asm& a) { a.word_number(300); }},
    {"-70000", [](Asm& a) { a.int_number(-70000); }},
    {"5000000000", [](Asm& a) { a.long_number(5000000000); }},
    {"-9223372036854775808", [](Asm& a) { a.long_number(INT64_MIN); }},
    {"0x7f", [](Asm& a) { a.byte_number(127); }},
    {"1.5", [](Asm& a) { a.real_number(1.5); }},
    {"-2.5e3", [](Asm& a) { a.real_number(-2500.0); }},
    {"\"abc\\n\"", [](Asm& a) { a.text("abc\\n"); }},
    {"'say \"hi\"'", [](Asm& a) { a.text("say \"hi\"", '\''); }},
    {"\"日本\"", [](Asm& a) { a.text("\x93\xfa\x96\x7b"); }},
    {"$1500", [](Asm& a) { a.variable(1500); }},
    {"score", [](Asm& a) { a.variable(1000); }},
    {"#score", [](Asm& a) { a.variable(1000, '#'); }},
    {"`score", [](Asm& a) { a.variable(1000, '`'); }},
    {"board[2, 3]",
     [](Asm& a) { a.index_list(1001).byte_number(2).byte_number(3).op(',').close_index(); }},
    {"#board[score + 1]",
     [](Asm& a) { a.index_list(1001, '#').variable(1000).byte_number(1).op('+').close_index(); }},
    {"board[]", [](Asm& a) { a.whole_variable(1001); }},
    {"str(score) + \"x\"", [](Asm& a) { a.variable(1000).op('s').text("x").op('+'); }},
    {"num(\"12\") * 2", [](Asm& a) { a.text("12").op('i').byte_number(2).op('*'); }},
};

// Compiles each source, compares with the hand-assembled records, prints them back and reparses,
// so the printer must produce source that rebuilds identical bytes.
TEST(Expression, CompilesToPostfixRecordsAndPrintsBackToTheSameBytes) {
  for (const Case& c : kCases) {
    std::string error;
    std::optional<ParsedExpression> e = parse(c.source, error);
    ASSERT_TRUE(e) << c.source << ": " << error;
    Asm expected;
    c.expected(expected);
    EXPECT_EQ(e->bytes, expected.bytes()) << c.source;
    std::optional<std::string> printed = print_expression(e->bytes);
    ASSERT_TRUE(printed) << c.source;
    std::optional<ParsedExpression> again = parse(*printed, error);
    ASSERT_TRUE(again) << *printed << ": " << error;
    EXPECT_EQ(again->bytes, e->bytes) << c.source << " printed as " << *printed;
  }
}

TEST(Expression, RealLiteralsAndRealVariablesMakeTheExpressionReal) {
  std::string error;
  // Only a real literal or a real variable makes an expression real; max_variable is the highest
  // variable number used, here 4000 from $4000.
  EXPECT_FALSE(parse("score * 2", error)->real);
  EXPECT_TRUE(parse("score * 2.0", error)->real);
  EXPECT_TRUE(parse("speed + 1", error)->real);
  EXPECT_EQ(parse("board[3] + $4000", error)->max_variable, 4000u);
}

TEST(Expression, MalformedSourceIsRefusedWithAReason) {
  // Every entry must fail and leave a non-empty reason, including "" and "9223372036854775808",
  // one past the int64 maximum.
  const char* const bad[] = {
      "1 +",     "(1",  "nothing", "$70000", "\"abc", "str 5", "9223372036854775808",
      "board[1", "1 2", "12abc",   "max(1)", "#5",    "1 ! 2", ""};
  for (const char* source : bad) {
    std::string error;
    EXPECT_FALSE(parse(source, error)) << source;
    EXPECT_FALSE(error.empty()) << source;
  }
}

TEST(Expression, PrinterRefusesMalformedBytesWithoutReadingPastThem) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {'B', 1},                      // truncated header
      {'B', 2, 0, 1},                // payload past the end
      {'+', 0, 0},                   // operator without operands
      {'B', 1, 0, 1, 'B', 1, 0, 2},  // two values, no operator
      {'V', 3, 0, '$', 0xE8, 0x03},  // index list never closed
      {')', 0, 0},                   // close without open
      {'M', 3, 0, '"', 'a', '\''},   // quotes do not match
      {'Q', 0, 0},                   // unknown opcode
      {},                            // empty
  };
  // Each byte string must be refused by returning no text.
  for (const auto& bytes : bad) EXPECT_FALSE(print_expression(bytes));
}

TEST(Expression, RealsPrintSoTheyReadBackExactly) {
  // print_real must give text that reparses to the same bits, including repeating fractions, very
  // large values and the smallest subnormal.
  for (double v : {0.1, 1.0 / 3.0, 1e300, -2.5, 5e-324, 123456789.0}) {
    std::string error;
    std::optional<ParsedExpression> e = parse(print_real(v), error);
    ASSERT_TRUE(e) << print_real(v);
    EXPECT_EQ(e->bytes, Asm().real_number(v).bytes()) << print_real(v);
  }
}

}  // namespace
}  // namespace mireta::build
