/*
 * Tests the variable layer of the VM: the element-count limits of set_whole_integer, how
 * apply_declarations filters by scope and script, literal handling in evaluate_constant_text, and
 * the output of variables_to_json. Each test collects dialogs through MessageCapture and checks
 * the number of the first message shown, with 0 meaning none was shown.
 */
#include "vm/variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qbn_writer/expression_assembler.h"
#include "vm/constant_text.h"
#include "vm_test_support.h"

namespace mireta::vm {
namespace {

namespace w = qbn_writer;
using testing::MessageCapture;

// Builds an untyped Variable with the given sizes. dims must have no more entries than
// v.dimensions holds, because std::copy writes into it without a bound check.
Variable with_dims(std::vector<std::uint32_t> dims) {
  Variable v;
  v.dimension_count = static_cast<std::uint8_t>(dims.size());
  std::copy(dims.begin(), dims.end(), v.dimensions.begin());
  return v;
}

TEST(ElementCount, Limits) {
  struct Case {
    std::vector<std::uint32_t> dims;
    std::uint32_t message;  // 0 = accepted
    std::int64_t count = 0;
  };
  // The accepted cases fix the limit: 2000 x 2000 = 4,000,000 elements passes, while 4,000,001
  // gives 101100, and an empty list is one scalar element. Eight sizes of 65536 multiply to 2^128,
  // which would wrap to 0 in 64 bits. The expected 101100 shows that this product is judged too
  // large, not empty.
  const Case cases[] = {
      {{}, 0, 1},
      {{10, 20}, 0, 200},
      {{2000, 2000}, 0, 4000000},
      {{4000001}, 101100},
      {{0}, 101110},
      {{0xFFFFFFFF, 0xFFFFFFFF}, 101110},  // negative sizes: no elements, not a positive product
      {{65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536}, 101100},
  };
  for (const Case& c : cases) {
    MessageCapture cap;
    Variable v = with_dims(c.dims);
    bool ok = set_whole_integer(v, 3, cap.messages);
    // Streaming the size count identifies the failing case in the output, since all cases run in
    // one loop.
    EXPECT_EQ(ok, c.message == 0) << c.dims.size();
    EXPECT_EQ(cap.first(), c.message);
    if (ok) {
      EXPECT_EQ(v.element_count, c.count);
      EXPECT_EQ(v.integers.size(), static_cast<std::size_t>(c.count));
    }
  }
}

TEST(ApplyDeclarations, FiltersByScopeAndScript) {
  std::vector<VariableDeclaration> decls(4);
  // Going by the checks below, the braces give scope, kind, script, number, value type, sizes,
  // integer, real and text expression, in that order.
  decls[0] = {1, 5, 0, 1000, 1, {2}, 7, 0, {}};
  decls[1] = {3, 0, 0, 12, 3, {3}, 0, 0, w::text_expression("a\\tb")};
  decls[2] = {2, 0, 4, 1001, 2, {}, 0, -0.5, {}};
  decls[3] = {2, 0, 5, 1002, 1, {}, 1, 0, {}};
  VariableTable table(1100);
  MessageCapture cap;
  // The first pass is for the global side with no script. It fills 1000 and 12 but leaves the
  // scope-2 entries untyped, as the value_type 0 check on 1001 shows.
  ASSERT_TRUE(
      apply_declarations(table, decls, {true, std::nullopt}, evaluate_constant_text, cap.messages));
  EXPECT_EQ(table[1000].kind, 5);
  EXPECT_EQ(table[1000].integers, (std::vector<std::int64_t>{7, 7}));
  // The escape "\\t" in the source expression becomes a real tab, repeated in all three elements.
  EXPECT_EQ(table[12].texts, (std::vector<std::string>(3, "a\tb")));
  EXPECT_EQ(table[1001].value_type, 0);
  // The second pass is for script 4 only. It types 1001 but not 1002, which belongs to script 5.
  ASSERT_TRUE(apply_declarations(table, decls, {false, std::uint16_t{4}}, evaluate_constant_text,
                                 cap.messages));
  EXPECT_EQ(table[1001].reals, std::vector<double>{-0.5});
  EXPECT_EQ(table[1002].value_type, 0);
}

TEST(ApplyDeclarations, NonTextInitialValueGivesEmptyText) {
  std::vector<VariableDeclaration> decls(1);
  // A text variable whose initial expression is an integer literal gets an empty text rather than
  // a failure.
  decls[0] = {1, 0, 0, 1000, 3, {}, 0, 0, w::ExpressionAssembler().int_number(5).bytes()};
  VariableTable table(1001);
  MessageCapture cap;
  ASSERT_TRUE(
      apply_declarations(table, decls, {true, std::nullopt}, evaluate_constant_text, cap.messages));
  EXPECT_EQ(table[1000].texts, std::vector<std::string>{""});
}

TEST(ConstantText, LiteralEscapesAndConcatenation) {
  struct Case {
    std::vector<std::uint8_t> expr;
    std::optional<std::string> text;
  };
  // Only literal text evaluates, optionally joined by postfix '+'. An operator short of operands,
  // any variable reference, a payload running past the end, or an empty expression gives nullopt.
  // An unknown escape such as \q keeps its letter.
  const Case cases[] = {
      {w::text_expression("plain"), "plain"},
      {w::text_expression("a\\nb\\\\c\\qd"), "a\nb\\cqd"},
      {w::text_expression("cut\\\"here"), "cut"},  // a quote after a backslash still ends it
      {w::text_expression("\x83\x5c\x83\x5c"), "\x83\x5c\x83\x5c"},  // trail byte 0x5C is no escape
      {w::ExpressionAssembler().text("x", '\'').bytes(), "x"},
      {w::ExpressionAssembler().text("a").text("b").op('+').text("c").op('+').bytes(), "abc"},
      {w::ExpressionAssembler().text("a").op('+').bytes(), std::nullopt},
      {w::ExpressionAssembler().whole_variable(1000).bytes(), std::nullopt},
      {w::ExpressionAssembler().index_list(1000).int_number(0).close_index().bytes(), std::nullopt},
      {{'M', 5, 0, '"'}, std::nullopt},  // payload longer than the expression
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate_constant_text(c.expr), c.text);
}

TEST(VariablesJson, ScriptVariablesWithAType) {
  // Only 1000 to 1003 appear in the output; the untyped entries and system variable 5 are left
  // out.
  VariableTable table(1004);
  MessageCapture cap;
  table[5].value_type = 1;  // system variables are left out
  Variable& ints = table[1000] = with_dims({2, 2});
  ASSERT_TRUE(set_whole_integer(ints, -4, cap.messages));
  ints.integers[3] = std::numeric_limits<std::int64_t>::max();
  Variable& reals = table[1001];
  ASSERT_TRUE(set_whole_real(reals, 0.1, cap.messages));
  Variable& more_reals = table[1002] = with_dims({2});
  ASSERT_TRUE(set_whole_real(more_reals, std::nan(""), cap.messages));
  more_reals.reals[1] = 1e300;
  Variable& texts = table[1003] = with_dims({2});
  ASSERT_TRUE(set_whole_text(texts, "q\"\\\n", cap.messages));
  texts.texts[1] = "\x83\x65";  // テ
  EXPECT_EQ(
      variables_to_json(table),
      "{\"variables\":["
      "{\"number\":1000,\"type\":\"integer\",\"dimensions\":[2,2],\"values\":[-4,-4,-4,"
      "9223372036854775807]},"
      "{\"number\":1001,\"type\":\"real\",\"dimensions\":[],\"values\":[0.10000000000000001]},"
      "{\"number\":1002,\"type\":\"real\",\"dimensions\":[2],\"values\":[null,1.0000000000000001e+"
      "300]},"
      "{\"number\":1003,\"type\":\"text\",\"dimensions\":[2],\"values\":[\"q\\\"\\\\\\u000a\","
      "\"\xe3\x83\x86\"]}"
      "]}");
}

}  // namespace
}  // namespace mireta::vm
