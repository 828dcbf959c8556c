// LET with every operator, whole and element assignment, texts, system
// variables, and the declaration commands.
#include "interp_test_support.h"

namespace mireta::vm::testing {
namespace {

// One operator and operand pair, with the results expected for the integer element and for the
// real element.
struct OperatorCase {
  const char* op;
  const char* value;
  std::int64_t integer;  // int element starting at 7
  double real;           // real element starting at 7.9
};

TEST(Let, EveryOperatorOnIntegerAndRealElements) {
  // Dividing or taking the remainder by 0 leaves both elements as they were. %=, &=, |= and ^=
  // truncate the real 7.9 to 7 and the operand 2.5 to 2, so 7.9 %= 2.5 gives 1.0.
  const OperatorCase cases[] = {
      {"=", "3", 3, 3.0},   {"+=", "3", 10, 10.9}, {"-=", "3", 4, 4.9}, {"*=", "2", 14, 15.8},
      {"/=", "2", 3, 3.95}, {"/=", "0", 7, 7.9},   {"%=", "2", 1, 1.0}, {"%=", "0", 7, 7.9},
      {"&=", "3", 3, 3.0},  {"|=", "8", 15, 15.0}, {"^=", "5", 2, 2.0}, {"%=", "2.5", 1, 1.0},
  };
  for (const OperatorCase& c : cases) {
    ScriptRun run(std::string("GLOBAL INT n[2] = 7\nGLOBAL REAL x[2] = 7.9\n*SYSTEM_START\nn[1] ") +
                  c.op + " " + c.value + "\nx[1] " + c.op + " " + c.value + "\nQUIT\n");
    run.frames(1);
    EXPECT_EQ(run.message(), 0u) << c.op << c.value;
    EXPECT_EQ(run.i(1000, 1), c.integer) << "n[1] " << c.op << " " << c.value;
    EXPECT_DOUBLE_EQ(run.r(1001, 1), c.real) << "x[1] " << c.op << " " << c.value;
    EXPECT_EQ(run.i(1000, 0), 7) << "the other element is untouched";
  }
}

TEST(Let, IntegerOperatorsWrapAndNeverTrap) {
  // The lowest value is written as a difference because 9223372036854775808 itself is larger than
  // any 64-bit integer. Every result wraps: MIN / -1 stays MIN, MIN % -1 is 0, MAX + 1 becomes MIN
  // and MAX * 2 becomes -2.
  ScriptRun run(R"(GLOBAL INT n[4] = 0
*SYSTEM_START
n[0] = -9223372036854775807 - 1
n[1] = n[0]
n[0] /= -1
n[1] %= -1
n[2] = 9223372036854775807
n[2] += 1
n[3] = 9223372036854775807
n[3] *= 2
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0), INT64_MIN);
  EXPECT_EQ(run.i(1000, 1), 0);
  EXPECT_EQ(run.i(1000, 2), INT64_MIN);
  EXPECT_EQ(run.i(1000, 3), -2);
}

TEST(Let, WholeAssignmentIgnoresTheOperatorAndUsesTheExpressionKind) {
  // With an empty index, n[] += 2 stores 2 in every element rather than adding to 5. value:int
  // makes 7 / 2 an integer division giving 3, while a single real element gives 3.5.
  ScriptRun run(R"(GLOBAL INT n[3] = 5
GLOBAL REAL x[2] = 0
GLOBAL REAL y[2] = 0
*SYSTEM_START
n[] += 2
LET x[] value:int = 7 / 2
y[0] = 7 / 2
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(run.i(1000, e), 2);
  EXPECT_DOUBLE_EQ(run.r(1001, 1), 3.0) << "whole real with an integer expression";
  EXPECT_DOUBLE_EQ(run.r(1002, 0), 3.5) << "real elements always compute with reals";
}

TEST(Let, TextsAppendAndRefuseOtherOperators) {
  // The refused -= leaves s[1] as "x12" and raises the message that the test checks.
  ScriptRun run(R"(GLOBAL STR s[2] = "abc"
*SYSTEM_START
s[0] += "def"
s[1] = "x" + str(12)
s[1] -= "y"
)");
  run.frames(1);
  EXPECT_EQ(run.t(1000, 0), "abcdef");
  EXPECT_EQ(run.t(1000, 1), "x12");
  EXPECT_EQ(run.message(), 101140u);
}

TEST(Let, AnIndexBeyondTheDimensionIsAnError) {
  ScriptRun run("GLOBAL INT n[5] = 1\n*SYSTEM_START\nn[0] = n[9]\nQUIT\n");
  run.frames(1);
  EXPECT_EQ(run.message(), 107010u) << "an index list beyond the dimension is an error";
}

TEST(Let, TypeMismatchesAndUntypedVariables) {
  // The third case gives 1001 an integer type, so the whole assignment that fails on the untyped
  // $1001 in the second case succeeds.
  struct Case {
    const char* script;
    std::uint32_t message;
  } cases[] = {
      {"GLOBAL INT n = 1\n*SYSTEM_START\nn = \"a\" + 1\n", 160010},
      {"GLOBAL STR s[2] = \"\"\n*SYSTEM_START\n$1001 = 1\n", 101140},
      {"GLOBAL STR s[2] = \"\"\nGLOBAL INT r = 0\n*SYSTEM_START\n$1001[] = 1\n", 0},
      {"GLOBAL INT n = 1\n*SYSTEM_START\n$2 = 5\n", 101150},
      {"GLOBAL INT n = 1\n*SYSTEM_START\n$103 = \"x\"\n", 101150},
      {"GLOBAL STR s = \"\"\n*SYSTEM_START\n$50[#s] = 5\n", 108230},
  };
  for (const Case& c : cases) {
    ScriptRun run(std::string(c.script) + "QUIT\n");
    run.frames(1);
    EXPECT_EQ(run.message(), c.message) << c.script;
  }
}

TEST(Let, WritableSystemVariables) {
  // $50, $51 and $52 write through a reference to an integer, real or text variable. Here += on
  // $50 turns 42 into 43. Reading $15 returns the 3 written to it, and $117 + $132 gives 2 + 77 =
  // 79.
  ScriptRun run(R"(GLOBAL INT n[3] = 0
GLOBAL REAL x = 0
GLOBAL STR s = ""
GLOBAL INT out[4] = 0
*SYSTEM_START
$50[#n[1]] = 42
$50[#n[1]] += 1
$51[#x] = 2.5
$52[#s] = "via 52"
$15 = 3
$117 = 2
$132 = 77
$10 = 1.5
$122 = "msg"
$128 = "W0/layer"
out[0] = $15
out[1] = $117 + $132
out[2] = $50[#n, 1]
out[3] = $70[#s]
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u) << run.capture.first_text();
  EXPECT_EQ(run.i(1000, 1), 43);
  EXPECT_DOUBLE_EQ(run.r(1001), 2.5);
  EXPECT_EQ(run.t(1002), "via 52");
  EXPECT_EQ(run.i(1003, 0), 3);
  EXPECT_EQ(run.i(1003, 1), 79);
  EXPECT_EQ(run.i(1003, 2), 43) << "two indices into a one-dimensional variable";
  EXPECT_EQ(run.i(1003, 3), 3) << "70 gives the referenced variable's type";
  EXPECT_EQ(run.in->settings().message_text, "msg");
  EXPECT_EQ(run.trees.display.base_path, "W0/layer");
}

TEST(Let, CallParametersAreWritableWithinTheirCount) {
  // CALL passes one parameter, so $53[0] holds 10 and becomes 30. The write to $53[5] is beyond
  // the count: it is dropped without any message and reads back as 0.
  ScriptRun run(R"(GLOBAL INT out[2] = 0
*SYSTEM_START
CALL "SUB" int1=10
QUIT
*SUB
$53[0] *= 3
$53[5] = 9
out[0] = $53[0]
out[1] = $53[5]
RETURN
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0), 30);
  EXPECT_EQ(run.i(1000, 1), 0);
}

TEST(Declare, DimensionsAndFirstValue) {
  // The first value reaches every element, including the last one, index 11 of the 3 × 4 = 12
  // elements.
  ScriptRun run(R"(GLOBAL INT v = 0
*SYSTEM_START
INT_DECLARE v[3, 4] = 5
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  const Variable& v = run.program->variables()[1000];
  EXPECT_EQ(v.element_count, 12);
  EXPECT_EQ(v.dimension_count, 2);
  EXPECT_EQ(run.i(1000, 11), 5);
}

TEST(Declare, TypeChangesAndLimits) {
  // STR_DECLARE replaces the integer storage with two text elements. REAL_DECLARE can name its
  // target by number.
  ScriptRun text(R"(GLOBAL INT v = 0
*SYSTEM_START
INT_DECLARE v[3, 4] = 5
STR_DECLARE v[2] = "t"
REAL_DECLARE $1001 = 1.5
QUIT
)");
  text.frames(1);
  EXPECT_EQ(text.message(), 0u);
  EXPECT_EQ(text.t(1000, 1), "t");
  EXPECT_EQ(text.program->variables()[1000].element_count, 2);

  struct Case {
    const char* decl;
    std::uint32_t message;
  } cases[] = {
      {"INT_DECLARE v[2000, 2000] = 1", 0},
      {"INT_DECLARE v[2000, 2001] = 1", 101100},
      {"INT_DECLARE v[0] = 1", 101110},
      {"INT_DECLARE v[-2, -2] = 1", 101110},
      {"INT_DECLARE v[65536, 65536, 65536] = 1", 101100},
      {"INT_DECLARE v[1, 1, 1, 1, 1, 1, 1, 1, 1] = 1", 107020},
      {"INT_DECLARE v", 0},
  };
  for (const Case& c : cases) {
    ScriptRun run(std::string("GLOBAL INT v[2] = 3\n*SYSTEM_START\n") + c.decl + "\nQUIT\n");
    run.frames(1);
    EXPECT_EQ(run.message(), c.message) << c.decl;
    if (c.message != 0) {
      EXPECT_EQ(run.i(1000, 1), 3) << "refused: the old storage stays";
    }
  }
}

}  // namespace
}  // namespace mireta::vm::testing
