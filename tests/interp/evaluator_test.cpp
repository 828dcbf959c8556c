// The expression evaluator over hand-assembled records.
#include <cmath>

#include "base/message_numbers.h"
#include "interp_test_support.h"
#include "qbn_writer/expression_assembler.h"
#include "vm/arithmetic.h"

namespace mireta::vm::testing {
namespace {

using Asm = qbn_writer::ExpressionAssembler;

// Store and evaluator share one capture, so fixture tests read failures from capture.first().
// Members initialize in declaration order, which matters because store needs table and capture,
// and ev needs store.
struct EvaluatorFixture : ::testing::Test {
  MessageCapture capture;
  VariableTable table{2000};
  VariableStore store{table, capture.messages};
  Evaluator ev{store, capture.messages};

  void SetUp() override {
    // Variable 1000 is a 10 by 20 integer grid, zeroed, with element 43 set to 4300. Index (2, 3)
    // reaches element 2 * 20 + 3 = 43. Variable 1001 is five reals of 1.5, and 1002 is the text
    // "abc".
    Variable& grid = table[1000];
    grid.dimension_count = 2;
    grid.dimensions = {10, 20};
    ASSERT_TRUE(set_whole_integer(grid, 0, capture.messages));
    grid.integers[43] = 4300;
    Variable& line = table[1001];
    line.dimension_count = 1;
    line.dimensions = {5};
    ASSERT_TRUE(set_whole_real(line, 1.5, capture.messages));
    Variable& text = table[1002];
    ASSERT_TRUE(set_whole_text(text, "abc", capture.messages));
  }
  // The default kinds are the ones these tests use for integer, real and text results. text()
  // prefills the buffer with "untouched" so that a call that never writes it stays visible.
  std::int64_t integer(const Asm& a, std::uint8_t kind = 1) { return ev.integer(a.bytes(), kind); }
  double real(const Asm& a, std::uint8_t kind = 2) { return ev.real(a.bytes(), kind); }
  std::string text(const Asm& a, std::uint8_t kind = 3) {
    std::string out = "untouched";
    ev.text(a.bytes(), kind, out);
    return out;
  }
};

// Operands are pushed before the operator, so binary(7, '/', 2) assembles 7, 2, '/'.
Asm binary(std::int64_t l, char op, std::int64_t r) {
  Asm a;
  a.long_number(l).long_number(r).op(op);
  return a;
}

Asm binary_real(double l, char op, double r) {
  Asm a;
  a.real_number(l).real_number(r).op(op);
  return a;
}

struct ArithCase {
  std::int64_t l;
  char op;
  std::int64_t r;
  std::int64_t as_integer;
  double as_real;
};

TEST_F(EvaluatorFixture, ArithmeticInBothModes) {
  // Integer mode truncates toward zero (-7 / 2 = -3), gives 0 for a zero divisor or modulus, and
  // wraps on overflow (INT64_MAX + 1 = INT64_MIN). In real mode, %, A, O and ^ give back the left
  // operand, while & and | still give 0 or 1.
  const ArithCase cases[] = {
      {7, '/', 2, 3, 3.5},
      {-7, '/', 2, -3, -3.5},
      {7, '/', 0, 0, 0.0},
      {7, '%', 0, 0, 7.0},
      {7, '%', 2, 1, 7.0},
      {6, 'A', 3, 2, 6.0},
      {6, 'O', 3, 7, 6.0},
      {6, '^', 3, 5, 6.0},
      {2, '&', 0, 0, 0.0},
      {2, '|', 0, 1, 1.0},
      {5, '-', 7, -2, -2.0},
      {3, '*', 4, 12, 12.0},
      {INT64_MAX, '+', 1, INT64_MIN, 9223372036854775808.0},
      {INT64_MIN, '/', -1, INT64_MIN, 9223372036854775808.0},
      {INT64_MIN, '%', -1, 0, -9223372036854775808.0},
  };
  for (const ArithCase& c : cases) {
    EXPECT_EQ(integer(binary(c.l, c.op, c.r)), c.as_integer) << c.l << c.op << c.r;
    EXPECT_DOUBLE_EQ(real(binary(c.l, c.op, c.r)), c.as_real) << c.l << c.op << c.r;
  }
  // None of these edge cases, including division by zero, raises a message.
  EXPECT_EQ(capture.first(), 0u);
}

// NaN and values that are too large both become INT64_MIN rather than the nearest bound.
// 9223372036854774784.0, which is 2^63 - 1024 and the largest double below 2^63, converts exactly.
TEST_F(EvaluatorFixture, RealsTruncateTowardZeroAndSaturate) {
  Asm a;
  a.real_number(2.9);
  EXPECT_EQ(integer(a), 2);
  EXPECT_EQ(integer(a, 2), 2);
  Asm b;
  b.real_number(-2.9);
  EXPECT_EQ(integer(b), -2);
  Asm n;
  n.real_number(std::nan(""));
  EXPECT_EQ(integer(n), INT64_MIN);
  EXPECT_EQ(trunc_to_i64(1e300), INT64_MIN);
  EXPECT_EQ(trunc_to_i64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(trunc_to_i64(9223372036854774784.0), 9223372036854774784);
}

TEST_F(EvaluatorFixture, ComparisonsWithIntegersRealsNanAndTexts) {
  EXPECT_EQ(integer(binary(3, '<', 4)), 1);
  EXPECT_EQ(integer(binary(3, 'Z', 4)), 0);
  EXPECT_EQ(integer(binary(4, 'S', 4)), 1);
  EXPECT_EQ(integer(binary(4, '!', 4)), 0);
  const double nan = std::nan("");
  // With NaN, '<' is computed as the negation of '>=', and '=' as neither '<' nor '>'. So NaN < 1
  // and NaN = NaN both give 1, where plain floating-point comparison gives 0.
  EXPECT_EQ(real(binary_real(nan, '<', 1.0)), 1.0) << "< is not >=";
  EXPECT_EQ(real(binary_real(nan, '>', 1.0)), 0.0);
  EXPECT_EQ(real(binary_real(nan, '=', nan)), 1.0) << "= is neither < nor >";
  EXPECT_EQ(real(binary_real(nan, '!', nan)), 0.0);
  Asm texts;
  texts.text("abc").text("abd").op('=');
  EXPECT_EQ(integer(texts), 0);
  EXPECT_EQ(real(texts, 4), 0.0);
  Asm same;
  same.text("abc").text("abc").op('=');
  EXPECT_EQ(integer(same), 1);
  EXPECT_EQ(real(same, 4), 1.0) << "a text comparison counts in real arithmetic too";
  EXPECT_EQ(capture.first(), 0u);
  Asm mixed;
  // Adding a text to a number is refused with 160010 rather than converted implicitly.
  mixed.text("a").byte_number(1).op('+');
  integer(mixed);
  EXPECT_EQ(capture.first(), 160010u);
}

TEST_F(EvaluatorFixture, TextLiteralsAndConversions) {
  // n and t escapes become control characters, a doubled backslash gives one backslash, any other
  // escaped character stands for itself, and an escaped quote ends the text there. After byte 0x82
  // the next byte is kept verbatim, even when it is a quote or a backslash.
  struct Case {
    std::string raw;
    std::string text;
  } cases[] = {
      {"a\\nb\\tc", "a\nb\tc"},
      {"back\\\\slash", "back\\slash"},
      {"q\\\"after", "q"},
      {"\\x", "x"},
      {"\x82\"\x82\\", "\x82\"\x82\\"},  // lead bytes take the quote and backslash along
  };
  for (const Case& c : cases) {
    Asm a;
    a.text(c.raw);
    EXPECT_EQ(text(a), c.text) << c.raw;
  }
  Asm joined;
  // 's' turns -12 into text before '+' joins the two, giving "ab-12". A real converts with six
  // decimals, as "2.500000" shows.
  joined.text("ab").long_number(-12).op('s').op('+');
  EXPECT_EQ(text(joined), "ab-12");
  Asm real_text;
  real_text.real_number(2.5).op('s');
  EXPECT_EQ(text(real_text, 4), "2.500000");
  Asm number;
  number.long_number(5);
  EXPECT_EQ(text(number), "untouched") << "a numeric result leaves the buffer alone";
  std::string out;
  // The same numeric record returns nullopt when asked for text, which is how callers can tell
  // that nothing was written.
  EXPECT_EQ(ev.text(number.bytes(), 3, out), std::nullopt);
}

// 'i' reads 0x hex, decimals, and reals whose fraction is truncated in integer mode. Empty text
// gives 0 silently. Trailing letters, a bare 0x, or non-ASCII bytes give 0 and message 108210. The
// real result is checked only for rows that are accepted.
TEST_F(EvaluatorFixture, TextToNumber) {
  struct Case {
    const char* text;
    std::int64_t integer;
    double real;
    std::uint32_t message;
  } cases[] = {
      {"0x1F", 31, 31.0, 0},        {"12", 12, 12.0, 0},    {"12.5", 12, 12.5, 0},
      {"-3", -3, -3.0, 0},          {"", 0, 0.0, 0},        {"1a", 0, 0.0, 108210},
      {"\x82\xA0", 0, 0.0, 108210}, {"0x", 0, 0.0, 108210},
  };
  for (const Case& c : cases) {
    // A fresh capture per row makes first() report that row's message, not an earlier one.
    MessageCapture local;
    VariableStore s{table, local.messages};
    Evaluator e{s, local.messages};
    Asm a;
    a.text(c.text).op('i');
    EXPECT_EQ(e.integer(a.bytes(), 1), c.integer) << c.text;
    if (c.message == 0) {
      EXPECT_DOUBLE_EQ(e.real(a.bytes(), 2), c.real) << c.text;
    }
    EXPECT_EQ(local.first(), c.message) << c.text;
  }
}

TEST_F(EvaluatorFixture, IndexListsReferencesAndWholeVariables) {
  Asm element;
  // last_reference() records the variable and the flattened element after an indexed read. With
  // the '#' marker the same list yields the reference itself: (1000 << 32) + 43.
  element.index_list(1000).byte_number(2).byte_number(3).close_index();
  EXPECT_EQ(integer(element), 4300);
  EXPECT_EQ(ev.last_reference().variable, 1000u);
  EXPECT_EQ(ev.last_reference().element, 43u);
  Asm in_real;
  // The index 2.9 is used as 2 even though the record is evaluated as a real, so the read hits a
  // 1.5 element.
  in_real.index_list(1001).real_number(2.9).close_index();
  EXPECT_DOUBLE_EQ(real(in_real), 1.5) << "the index list computes with integers";
  Asm reference;
  reference.index_list(1000, '#').byte_number(2).byte_number(3).close_index();
  EXPECT_EQ(integer(reference), (std::int64_t{1000} << 32) + 43);
  Asm whole;
  whole.whole_variable(1002);
  integer(whole);
  // A whole-variable read sets the whole flag, and a later plain read clears it again.
  EXPECT_TRUE(ev.last_reference().whole);
  Asm value;
  value.variable(1002);
  EXPECT_EQ(text(value), "abc");
  EXPECT_FALSE(ev.last_reference().whole);
  EXPECT_EQ(capture.first(), 0u);
}

TEST_F(EvaluatorFixture, IndirectAccessThroughFifty) {
  const std::int64_t ref = std::int64_t{1000} << 32;
  Asm one;
  // Through 50, a packed reference can carry the element in its low 32 bits (ref + 43), or carry
  // the element as 0 and be followed by the full index list. A reference to variable 5 reads 0.
  // Through 70, a reference to the text variable 1002 gives 3.
  one.index_list(50).long_number(ref + 43).close_index();
  EXPECT_EQ(integer(one), 4300);
  Asm two;
  two.index_list(50).long_number(ref).byte_number(2).byte_number(3).close_index();
  EXPECT_EQ(integer(two), 4300);
  Asm below;
  below.index_list(50).long_number(std::int64_t{5} << 32).close_index();
  EXPECT_EQ(integer(below), 0);
  Asm type;
  type.index_list(70).long_number(std::int64_t{1002} << 32).close_index();
  EXPECT_EQ(integer(type), 3);
  EXPECT_EQ(capture.first(), 0u);
  Asm wrong_count;
  // A single index for the two-dimensional grid raises 107020.
  wrong_count.index_list(50).long_number(ref).byte_number(2).close_index();
  integer(wrong_count);
  EXPECT_EQ(capture.first(), 107020u);
}

TEST_F(EvaluatorFixture, IndexOutsideTheDimensionFails) {
  // 10 is one past the grid's first dimension and -1 lies below it; both fail with 107010 and
  // leave succeeded() false.
  for (std::int64_t index : {10, -1}) {
    MessageCapture local;
    VariableStore s{table, local.messages};
    Evaluator e{s, local.messages};
    Asm a;
    a.index_list(1000).long_number(index).byte_number(0).close_index();
    e.integer(a.bytes(), 1);
    EXPECT_EQ(local.first(), 107010u) << index;
    EXPECT_FALSE(e.succeeded());
  }
}

TEST_F(EvaluatorFixture, LoadAndDeclarationModes) {
  // In load mode, adding a text to a variable sets load_error instead of raising a message. The
  // flag stays set until clear_load_error(), so it is cleared before the next step.
  ev.set_load_mode(true);
  Asm v;
  v.text("x").variable(1000).op('+');
  ev.integer(v.bytes(), 1);
  EXPECT_TRUE(ev.load_error());
  EXPECT_EQ(capture.first(), 0u);
  ev.set_load_mode(false);
  ev.clear_load_error();
  // Declaration mode keeps the two indices (3, 4) given to the one-dimensional variable 1001
  // without raising anything, so index_values() can read them back.
  ev.set_declaration_mode(true);
  Asm decl;
  decl.index_list(1001).byte_number(3).byte_number(4).close_index();
  ev.integer(decl.bytes(), 1);
  ev.set_declaration_mode(false);
  EXPECT_EQ(ev.last_reference().variable, 1001u);
  ASSERT_EQ(ev.index_count(), 2u);
  EXPECT_EQ(ev.index_values()[1], 4);
  EXPECT_EQ(capture.first(), 0u);
}

TEST_F(EvaluatorFixture, MalformedRecordsFailWithoutReadingPastThem) {
  // These three records exceed the evaluator's limits: 1025 operands, 129 nested index lists, and
  // 1024 texts. They fail with the same 900030 as damaged bytes. Only the unknown variable 5000,
  // outside the 2000-entry table, gets 108010 instead.
  Asm too_many;
  for (int i = 0; i < 1025; ++i) too_many.byte_number(1);
  Asm deep;
  for (int i = 0; i < 129; ++i) deep.index_list(1001);
  Asm texts;
  for (int i = 0; i < 1024; ++i) texts.text("t");
  std::vector<std::vector<std::uint8_t>> cases = {
      {'B', 5, 0, 1},                        // payload past the end
      {'B', 0},                              // record header cut short
      {'?', 0, 0},                           // unknown opcode
      {'I', 2, 0, 1, 2},                     // payload of the wrong size
      Asm().byte_number(1).op('+').bytes(),  // one operand
      Asm().close_index().bytes(),           // ) without V
      Asm().variable(5000).bytes(),          // no such variable
      too_many.bytes(),
      deep.bytes(),
      texts.bytes(),
  };
  const std::uint32_t expected[] = {900030, 900030, 900030, 900030, 900030,
                                    900030, 108010, 900030, 900030, 900030};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    MessageCapture local;
    VariableStore s{table, local.messages};
    Evaluator e{s, local.messages};
    e.integer(cases[i], 1);
    EXPECT_FALSE(e.succeeded()) << i;
    EXPECT_EQ(local.first(), expected[i]) << i;
  }
}

TEST_F(EvaluatorFixture, OverlongTextsAreRefused) {
  // Joining two 40000-character texts would give 80000 characters, so the join is refused with
  // kOutOfMemory.
  Asm a;
  std::string chunk(40000, 'x');
  a.text(chunk).text(chunk).op('+');
  std::string out;
  ev.text(a.bytes(), 3, out);
  EXPECT_EQ(capture.first(), msg::kOutOfMemory);
}

}  // namespace
}  // namespace mireta::vm::testing
