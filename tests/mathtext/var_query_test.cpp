// VAR_QUERY: value type, dimensions, first-character class, character count
// and searches, with the first selector present deciding.
#include "mathtext_support.h"

namespace mireta::vm::testing {
namespace {

// q 1000 (result), x 1001 (real result), t 1002, n 1003, m 1004, f 1005, w 1006.
constexpr const char* kDeclarations = R"(GLOBAL INT q = -99
GLOBAL REAL x = -99
GLOBAL STR t = "aあソ"
GLOBAL INT n[3] = 7
GLOBAL INT m[2, 5] = 0
GLOBAL REAL f[3] = 1.5
GLOBAL STR w[3] = "a"
)";

// Runs each VAR_QUERY case as its own script after the shared declarations, then checks the
// message number and the value left in q, which starts at -99 so a query that writes nothing
// leaves it visible. The cases fix which selector wins when several are given, that sizes of
// absent dimensions read as 0, that an empty text or a text selector on an integer array raises a
// message and leaves q alone, and how a search counts from start. A second test sends results to a
// real and a text, and a third checks the empty-text message names both the command and the
// keyword.
struct QueryCase {
  const char* body;
  std::int64_t expected;  // in q
  std::uint32_t message;
};

TEST(VarQuery, EachSelector) {
  const QueryCase cases[] = {
      {"VAR_QUERY t result=q type=1", 3, 0},
      {"VAR_QUERY f result=q type=1", 2, 0},
      {"VAR_QUERY n[1] result=q type=1 dimensions=1", 1, 0},
      {"VAR_QUERY m result=q dimensions=1", 2, 0},
      {"VAR_QUERY t result=q dimensions=1", 0, 0},
      {"VAR_QUERY m result=q size0=1", 2, 0},
      {"VAR_QUERY m result=q size1=1", 5, 0},
      {"VAR_QUERY m result=q size2=1", 0, 0},
      {"VAR_QUERY m result=q size7=1", 0, 0},
      {"VAR_QUERY t result=q length=1", 3, 0},
      {"VAR_QUERY t result=q char_class=1", 1, 0},
      {"t = \"あa\"\nVAR_QUERY t result=q char_class=1", 2, 0},
      {"t = \"\"\nVAR_QUERY t result=q char_class=1", -99, 101450},
      {"VAR_QUERY n result=q length=1", -99, 108220},
      {"VAR_QUERY n result=q char_class=1", -99, 108220},
      {"VAR_QUERY t result=q", -99, 0},
      {"n[0] = 5\nVAR_QUERY n result=q search=1 int_value=7", 1, 0},
      {"n[0] = 5\nVAR_QUERY n result=q search=1 int_value=7 start=2", 2, 0},
      {"n[0] = 5\nVAR_QUERY n result=q search=1 int_value=7 start=3", -1, 0},
      {"n[0] = 5\nVAR_QUERY n result=q search=1 int_value=7 start=5", 5, 0},
      {"VAR_QUERY n result=q search=1 int_value=7 start=-1", 4294967295, 0},
      {"f[2] = 3\nVAR_QUERY f result=q search=1 real_value=3", 2, 0},
      {"w[1] = \"bc\"\nVAR_QUERY w result=q search=1 text_value=\"bc\"", 1, 0},
      {"VAR_QUERY w result=q search=1 text_value=\"b\"", -1, 0},
  };
  // Each case builds a fresh run from the declarations, so an assignment made in one body never
  // carries into the next, and QUIT ends the script right after the query.
  for (const QueryCase& c : cases) {
    ScriptRun run(std::string(kDeclarations) + "*SYSTEM_START\n" + c.body + "\nQUIT\n");
    run.frames(1);
    EXPECT_EQ(run.message(), c.message) << c.body;
    EXPECT_EQ(run.i(1000), c.expected) << c.body;
  }
}

TEST(VarQuery, ResultsGoThroughTheElementWrites) {
  ScriptRun run(std::string(kDeclarations) +
                "*SYSTEM_START\nVAR_QUERY n result=x search=1 int_value=7 start=1\n"
                "VAR_QUERY n result=q[3] dimensions=1\nVAR_QUERY n result=t dimensions=1\nQUIT\n");
  run.frames(1);
  // The search from start 1 finds 7 at element 1 and stores it in x as 1.0. The number later
  // written into t is what raises the message checked next.
  EXPECT_DOUBLE_EQ(run.r(1001), 1.0);
  EXPECT_EQ(run.message(), 101140u) << "a number into a text";
}

TEST(VarQuery, EmptyTextNamesTheCommandAndKeyword) {
  ScriptRun run(std::string(kDeclarations) +
                    "*SYSTEM_START\nt = \"\"\nVAR_QUERY t result=q char_class=1\nQUIT\n",
                "message 101450 \"%s: %s of an empty text\"");
  run.frames(1);
  ASSERT_EQ(run.message(), 101450u);
  const std::string text = run.capture.first_text();
  EXPECT_NE(text.find("VAR_QUERY"), std::string::npos) << text;
  EXPECT_NE(text.find("char_class"), std::string::npos) << text;
}

}  // namespace
}  // namespace mireta::vm::testing
