// MATH: each function, selector priority, random integers from the seeded
// generator, CRC-32, missing operands; VIEW_CALC: each branch of the formula.
#include <cmath>
#include <map>
#include <random>

#include "mathtext_support.h"

namespace mireta::vm::testing {
namespace {

// Declares x, n and s with the sentinel -99 or an empty text, so a test can tell a stored result
// from none. The tests read x as variable 1000, n as 1001 and s as 1002, and QUIT ends the script
// right after the line under test.
std::string math_script(const std::string& line) {
  return "GLOBAL REAL x = -99\nGLOBAL INT n = -99\nGLOBAL STR s = \"\"\n*SYSTEM_START\n" + line +
         "\nQUIT\n";
}

// One script line and the value x must hold after it. An expected -99 means the command left x
// untouched.
struct RealCase {
  const char* line;
  double expected;
};

TEST(Math, EachFunctionAndTheFirstSelectorPresentDecides) {
  // With several selectors the winner follows a fixed priority, not their order in the line: sin
  // beats tan, tan beats asin, acos beats sinh, tanh beats atan, atan2 beats value and log10 beats
  // pow. "a=7 / 2" divides as integers and gives 3, while "a=7.0 / 2" gives 3.5. A missing b,
  // text, destination or selector leaves x at -99 and still gives no message.
  const RealCase cases[] = {
      {"MATH x a=0.5 sin=1", std::sin(0.5)},
      {"MATH x a=1 cos=1", std::cos(1.0)},
      {"MATH x a=0.5 tan=1", std::tan(0.5)},
      {"MATH x a=0.5 asin=1", std::asin(0.5)},
      {"MATH x a=0.5 acos=1", std::acos(0.5)},
      {"MATH x a=0.5 sinh=1", std::sinh(0.5)},
      {"MATH x a=0.5 cosh=1", std::cosh(0.5)},
      {"MATH x a=0.5 tanh=1", std::tanh(0.5)},
      {"MATH x a=0.5 atan=1", std::atan(0.5)},
      {"MATH x a=1.0 b=2.0 atan2=1", std::atan2(1.0, 2.0)},
      {"MATH x a=7 / 2 value=1", 3.0},
      {"MATH x a=7.0 / 2 value=1", 3.5},
      {"MATH x a=-2.5 abs=1", 2.5},
      {"MATH x a=-3 abs=1", 3.0},
      {"MATH x a=1.0 exp=1", std::exp(1.0)},
      {"MATH x a=10.0 log=1", std::log(10.0)},
      {"MATH x a=1000.0 log10=1", 3.0},
      {"MATH x a=2.0 b=10 pow=1", 1024.0},
      {"MATH x a=0.5 tan=1 sin=1", std::sin(0.5)},
      {"MATH x a=0.5 asin=1 tan=1", std::tan(0.5)},
      {"MATH x a=0.5 sinh=1 acos=1", std::acos(0.5)},
      {"MATH x a=0.5 atan=1 tanh=1", std::tanh(0.5)},
      {"MATH x a=0.5 b=1.0 value=1 atan2=1", std::atan2(0.5, 1.0)},
      {"MATH x a=2.0 b=3.0 pow=1 log10=1", std::log10(2.0)},
      {"MATH x a=2.0 atan2=1", -99.0},  // no b: nothing stored
      {"MATH x a=2.0 pow=1", -99.0},
      {"MATH x crc32=1", -99.0},  // no text
      {"MATH a=2.0 sin=1", -99.0},
      {"MATH x a=2.0", -99.0},
  };
  for (const RealCase& c : cases) {
    // Each case gets a fresh run, so x starts at -99 every time.
    ScriptRun run(math_script(c.line));
    run.frames(1);
    EXPECT_EQ(run.message(), 0u) << c.line;
    EXPECT_NEAR(run.r(1000), c.expected, 1e-12) << c.line;
  }
}

TEST(Math, IntegerResultsTruncateAndTextResultsAreRefused) {
  // Storing -2.9 in an integer gives -2: it truncates toward zero rather than flooring to -3.
  ScriptRun run(math_script("MATH n a=-2.9 value=1\nMATH x text=\"123456789\" crc32=1"));
  run.frames(1);
  EXPECT_EQ(run.i(1001), -2);
  EXPECT_DOUBLE_EQ(run.r(1000), 3421780262.0) << "CRC-32 0xCBF43926, unsigned";
  // A text destination for a numeric function is refused with message 101140.
  ScriptRun text(math_script("MATH s a=1.0 sin=1"));
  text.frames(1);
  EXPECT_EQ(text.message(), 101140u);
}

TEST(Math, RandomIntegersComeFromTheSeededGenerator) {
  ScriptRun run(R"(GLOBAL INT r[300] = 0
GLOBAL INT i = 0
GLOBAL INT same = 0
GLOBAL INT dice = 0
GLOBAL INT wide = 0
*SYSTEM_START
MATH dice a=1 b=6 random=1
MATH wide a=-9223372036854775807 - 1 b=9223372036854775807 random=1
LOOP 300
  MATH r[i] a=10 b=1 random=1
  i += 1
LOOP_END
MATH same a=-4 b=-4 random=1
QUIT
)");
  // The seed is set after the run is built but before the first frame, so the script's draws
  // follow the same std::mt19937 sequence as reference.
  run.in->random().seed(1234);
  std::mt19937 reference(1234);
  // The script draws in order: dice takes the first number, wide the second, and the loop takes
  // the next 300.
  const std::uint32_t first = reference();
  const std::uint32_t second = reference();
  run.frames(1);
  ASSERT_EQ(run.message(), 0u);
  // dice = a + draw % (b - a + 1). For example, a draw of 100 gives 1 + 100 % 6 = 5.
  EXPECT_EQ(run.i(1003), 1 + static_cast<std::int64_t>(first % 6));
  // For the full int64 range the span does not fit, so the raw 32-bit draw is added to the low
  // bound.
  EXPECT_EQ(run.i(1004), INT64_MIN + static_cast<std::int64_t>(second)) << "whole range: low + r";
  std::map<std::int64_t, int> seen;
  // a=10 and b=1 are reversed, yet the 300 draws still cover every value from 1 to 10, so the
  // bounds work in either order.
  for (int k = 0; k < 300; ++k) ++seen[run.i(1000, k)];
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.begin()->first, 1);
  EXPECT_EQ(seen.rbegin()->first, 10);
  // Equal bounds always give that bound.
  EXPECT_EQ(run.i(1002), -4);
}

// R[3..30] and I[1..7] by index, the rest 0.
std::string view_script(const std::map<int, std::int64_t>& ints, const std::map<int, double>& reals,
                        int int_size = 8) {
  // p has int_size elements, so a small size makes the formula read past its end. v has 35
  // elements, so v[31..34] can hold the four results.
  std::string s = "GLOBAL INT p[" + std::to_string(int_size) + "] = 0\nGLOBAL REAL v[35] = 0\n";
  s += "*SYSTEM_START\n";
  for (auto [k, value] : ints)
    s += "p[" + std::to_string(k) + "] = " + std::to_string(value) + "\n";
  for (auto [k, value] : reals)
    s += "v[" + std::to_string(k) + "] = " + std::to_string(value) + "\n";
  // p and v are variables 1000 and 1001, and the results are read back from v[31] to v[34].
  return s + "VIEW_CALC p real_params=v\nQUIT\n";
}

struct ViewCase {
  const char* name;
  std::map<int, std::int64_t> ints;
  int int_size;
  // These are the values of v[31] to v[34] after the command.
  std::array<double, 4> expected;
};

TEST(ViewCalc, EachBranchOfTheFormula) {
  // P1 = 1; P2 = 1, or 2 in the I[4] != 0 branch (R[24] = -100).
  const std::map<int, double> reals = {
      {3, 2},   {4, 1},   {6, 5},   {7, 9},   {9, 1},  {10, 1},   {11, 10},  {12, 3},    {13, 50},
      {14, 30}, {16, 20}, {17, 40}, {18, 10}, {19, 5}, {20, 100}, {21, 200}, {24, -100}, {29, 1}};
  const ViewCase cases[] = {
      {"I[7] set", {{7, 1}, {5, 640}, {6, 480}}, 8, {48, 28, 20, 40}},
      {"I[1] = I[2]", {{1, 3}, {2, 3}, {5, 640}, {6, 480}}, 8, {340, 253, 20, 40}},
      {"I[4] set", {{1, 1}, {2, 2}, {4, 1}, {5, 640}, {6, 480}}, 8, {429, 367, 40, 80}},
      {"I[4] = 0", {{1, 1}, {2, 2}, {5, 640}, {6, 480}}, 8, {381, 309, 20, 40}},
      {"short I reads 0", {{1, 0}}, 2, {20, 13, 20, 40}},
  };
  for (const ViewCase& c : cases) {
    ScriptRun run(view_script(c.ints, reals, c.int_size));
    run.frames(1);
    EXPECT_EQ(run.message(), 0u) << c.name;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(run.r(1001, 31 + k), c.expected[k], 1e-9) << c.name << k;
  }
}

TEST(ViewCalc, NeedsBothArrays) {
  // Without real_params, VIEW_CALC gives no message and writes nothing, so v[31] keeps its
  // declared 5.
  ScriptRun run("GLOBAL INT p[8] = 1\nGLOBAL REAL v[35] = 5\n*SYSTEM_START\nVIEW_CALC p\nQUIT\n");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.r(1001, 31), 5.0);
}

}  // namespace
}  // namespace mireta::vm::testing
