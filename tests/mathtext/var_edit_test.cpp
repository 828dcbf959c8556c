// VAR_EDIT: number/text conversion, substring and range deletion, width and
// case conversion through scripts, array resize/insert/delete, reset.
#include <optional>

#include "mathtext_support.h"

namespace mireta::vm::testing {
namespace {

// Variables: i 1000, r 1001, t 1002, u 1003, n[3] 1004, m[2,2] 1005.
constexpr const char* kDeclarations = R"(GLOBAL INT i = -12
GLOBAL REAL r = 2.5
GLOBAL STR t = ""
GLOBAL STR u = "unchanged"
GLOBAL INT n[3] = 0
GLOBAL INT m[2, 2] = 0
)";

// Every script sets n to 1, 2, 3 before the body so array moves can be traced, and QUIT follows
// the body.
std::string edit_script(const std::string& body) {
  return std::string(kDeclarations) + "*SYSTEM_START\nn[0] = 1\nn[1] = 2\nn[2] = 3\n" + body +
         "\nQUIT\n";
}

// An empty optional skips that variable's check, while message is checked in every case.
struct EditCase {
  const char* body;
  std::uint32_t message;
  std::optional<std::int64_t> i;
  std::optional<double> r;
  std::optional<const char*> t;  // UTF-8
  std::optional<const char*> u;
};

void check(const EditCase& c) {
  ScriptRun run(edit_script(c.body));
  run.frames(1);
  EXPECT_EQ(run.message(), c.message) << c.body;
  if (c.i) {
    EXPECT_EQ(run.i(1000), *c.i) << c.body;
  }
  if (c.r) {
    EXPECT_DOUBLE_EQ(run.r(1001), *c.r) << c.body;
  }
  if (c.t) {
    EXPECT_EQ(run.t(1002), sj(*c.t)) << c.body;
  }
  if (c.u) {
    EXPECT_EQ(run.t(1003), sj(*c.u)) << c.body;
  }
}

TEST(VarEdit, ConversionBetweenNumbersAndTexts) {
  // "0x1F" gives 31. "0xffffffffffffffffz" gives -1: the 64-bit pattern is read as signed and the
  // trailing z raises no message. Decimal overflow saturates to INT64_MAX, "12.5" truncates to 12,
  // and an empty text gives 0. "1a" and "1あ" give 108210 and leave i at -12. After "0x" or "0xZZ",
  // i keeps -12 and the following i = 1 does not run in this frame. Integer to real and text to
  // text are refused with 108200.
  const EditCase cases[] = {
      {"VAR_EDIT i dest=t convert=1", 0, {}, {}, "-12", {}},
      {"VAR_EDIT r dest=t convert=1", 0, {}, {}, "2.500000", {}},
      {"t = \"0x1F\"\nVAR_EDIT t dest=i convert=1", 0, 31, {}, {}, {}},
      {"t = \"0xffffffffffffffffz\"\nVAR_EDIT t dest=i convert=1", 0, -1, {}, {}, {}},
      {"t = \"12.5\"\nVAR_EDIT t dest=r convert=1", 0, {}, 12.5, {}, {}},
      {"t = \"12.5\"\nVAR_EDIT t dest=i convert=1", 0, 12, {}, {}, {}},
      {"t = \"-5\"\nVAR_EDIT t dest=i convert=1", 0, -5, {}, {}, {}},
      {"t = \"99999999999999999999\"\nVAR_EDIT t dest=i convert=1", 0, INT64_MAX, {}, {}, {}},
      {"t = \"\"\nVAR_EDIT t dest=i convert=1", 0, 0, {}, {}, {}},
      {"t = \"1a\"\nVAR_EDIT t dest=i convert=1", 108210, -12, {}, {}, {}},
      {"t = \"1あ\"\nVAR_EDIT t dest=i convert=1", 108210, -12, {}, {}, {}},
      {"t = \"0x\"\nVAR_EDIT t dest=i convert=1\ni = 1", 0, -12, {}, {}, {}},
      {"t = \"0xZZ\"\nVAR_EDIT t dest=i convert=1\ni = 1", 0, -12, {}, {}, {}},
      {"t = \"0x11111111111111111\"\nVAR_EDIT t dest=i convert=1", 0, -12, {}, {}, {}},
      {"VAR_EDIT i dest=r convert=1", 108200, {}, 2.5, {}, {}},
      {"VAR_EDIT t dest=u convert=1", 108200, {}, {}, {}, "unchanged"},
  };
  for (const EditCase& c : cases) check(c);
}

TEST(VarEdit, SubstringAndRangeDeletionCountCharacters) {
  // Without length, substring yields an empty text. Start 6 gives 120010 and start 5 with length 2
  // gives 120020, and u stays unchanged in both. Without dest the result replaces t. delete_range
  // refuses with 120110 and 120120, and a non-text source or destination gives 108220.
  const EditCase cases[] = {
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u substring=1 start=2 length=2", 0, {}, {}, {}, "いう"},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u substring=1 start=2", 0, {}, {}, {}, ""},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u substring=1 start=6 length=1",
       120010,
       {},
       {},
       {},
       "unchanged"},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u substring=1 start=5 length=2",
       120020,
       {},
       {},
       {},
       "unchanged"},
      {"t = \"aソbc\"\nVAR_EDIT t substring=1 start=2 length=2", 0, {}, {}, "ソb", {}},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u delete_range=1 start=2 length=2",
       0,
       {},
       {},
       {},
       "あえお"},
      {"t = \"aソbc\"\nVAR_EDIT t delete_range=1 start=1 length=2", 0, {}, {}, "bc", {}},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u delete_range=1 start=6 length=1",
       120110,
       {},
       {},
       {},
       "unchanged"},
      {"t = \"あいうえお\"\nVAR_EDIT t dest=u delete_range=1 start=2 length=5",
       120120,
       {},
       {},
       {},
       "unchanged"},
      {"VAR_EDIT i dest=u substring=1 start=1 length=1", 108220, {}, {}, {}, "unchanged"},
      {"VAR_EDIT u dest=i delete_range=1 start=1 length=1", 108220, -12, {}, {}, "unchanged"},
  };
  for (const EditCase& c : cases) check(c);
}

TEST(VarEdit, WidthAndCaseGoToTheDestination) {
  // With to_full and upper_ascii together only upper_ascii applies, so "ab" becomes "AB". Without
  // dest a width conversion is refused with 101140 and t is kept, whereas substring and
  // delete_range write back in place.
  const EditCase cases[] = {
      {"t = \"aｶﾞ!\"\nVAR_EDIT t dest=u to_full=1", 0, {}, {}, {}, "ａカ゛！"},
      {"t = \"ａガ！漢\"\nVAR_EDIT t dest=u to_half=1", 0, {}, {}, {}, "aｶ!漢"},
      {"t = \"aｂα\"\nVAR_EDIT t dest=u upper_ascii=1", 0, {}, {}, {}, "Aｂα"},
      {"t = \"aｂα\"\nVAR_EDIT t dest=u upper=1", 0, {}, {}, {}, "AＢΑ"},
      {"t = \"AＢΑ\"\nVAR_EDIT t dest=u lower_ascii=1", 0, {}, {}, {}, "aＢΑ"},
      {"t = \"AＢΑ\"\nVAR_EDIT t dest=u lower=1", 0, {}, {}, {}, "aｂα"},
      {"t = \"ab\"\nVAR_EDIT t dest=u to_full=1 upper_ascii=1", 0, {}, {}, {}, "AB"},
      {"t = \"ab\"\nVAR_EDIT t to_full=1", 101140, {}, {}, "ab", {}},
      {"VAR_EDIT i dest=u upper=1", 108220, {}, {}, {}, "unchanged"},
      {"VAR_EDIT u dest=i lower=1", 108220, -12, {}, {}, "unchanged"},
  };
  for (const EditCase& c : cases) check(c);
}

struct ArrayCase {
  const char* body;
  std::vector<std::int64_t> expected;
};

TEST(VarEdit, InsertAndDeleteShiftOneDimensionalArrays) {
  // insert_at shifts later elements right, drops the last one and puts 0 in the gap. An
  // out-of-range insert clamps, so -5 inserts at the front and 7 at the last slot. delete_at
  // shifts left and fills the end with 0, while an out-of-range delete does nothing. "n[]" acts
  // like "n". resize/=0 keeps the size without a message. With resize*=2 and insert_at=0 both
  // apply: first [1,2,3,0,0,0], then the insert.
  const ArrayCase cases[] = {
      {"VAR_EDIT n insert_at=1", {1, 0, 2}},
      {"VAR_EDIT n delete_at=0", {2, 3, 0}},
      {"VAR_EDIT n insert_at=-5", {0, 1, 2}},
      {"VAR_EDIT n insert_at=7", {1, 2, 0}},
      {"VAR_EDIT n delete_at=2", {1, 2, 0}},
      {"VAR_EDIT n delete_at=7", {1, 2, 3}},
      {"VAR_EDIT n delete_at=-1", {1, 2, 3}},
      {"VAR_EDIT n[] insert_at=0", {0, 1, 2}},
      {"VAR_EDIT n resize+=3", {1, 2, 3, 0, 0, 0}},
      {"VAR_EDIT n resize=2", {1, 2}},
      {"VAR_EDIT n resize/=0", {1, 2, 3}},
      {"VAR_EDIT n resize*=2 insert_at=0", {0, 1, 2, 3, 0, 0}},
  };
  for (const ArrayCase& c : cases) {
    ScriptRun run(edit_script(c.body));
    run.frames(1);
    EXPECT_EQ(run.message(), 0u) << c.body;
    // n is variable 1004, and element_count, the first dimension and the stored integers must all
    // agree.
    const Variable& var = run.in->variables()[1004];
    EXPECT_EQ(var.element_count, static_cast<std::int64_t>(c.expected.size())) << c.body;
    EXPECT_EQ(var.dimensions[0], c.expected.size()) << c.body;
    EXPECT_EQ(var.integers, c.expected) << c.body;
  }
}

TEST(VarEdit, TextArraysShiftTheirTexts) {
  // Slots made by insert and resize are empty texts, not the declared "x", and inserting at 0
  // drops "c".
  ScriptRun run(R"(GLOBAL STR w[3] = "x"
*SYSTEM_START
w[0] = "a"
w[1] = "b"
w[2] = "c"
VAR_EDIT w insert_at=0
VAR_EDIT w resize+=1
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.in->variables()[1000].texts, (std::vector<std::string>{"", "a", "b", ""}));
}

struct BoxCase {
  const char* body;
  const char* text;  // UTF-8
};

TEST(VarEdit, ArrayOperationsRefuseOtherShapesWithMessageBoxes) {
  const BoxCase cases[] = {
      {"VAR_EDIT m resize=3",
       "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"},
      {"VAR_EDIT m insert_at=0",
       "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"VAR_EDIT i delete_at=0",
       "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"VAR_EDIT n resize=0", "変更後の配列サイズが不正です。"},
      {"VAR_EDIT n resize-=3", "変更後の配列サイズが不正です。"},
  };
  for (const BoxCase& c : cases) {
    // The appended i = 5 reveals whether the script went on after the box.
    ScriptRun run(edit_script(c.body + std::string("\ni = 5")));
    run.frames(1);
    // Each refusal shows exactly one system box. resize=0 and resize-=3 (3 - 3 = 0) both count as
    // invalid sizes.
    ASSERT_EQ(run.capture.sink.shown.size(), 1u) << c.body;
    EXPECT_EQ(run.capture.sink.shown[0].kind, platform::DialogKind::kSystemBox);
    EXPECT_EQ(run.capture.sink.shown[0].text, c.text);
    EXPECT_EQ(run.i(1000), -12) << "the command ended the turn";
  }
}

TEST(VarEdit, ResizeChecksTheLimitBeforeAllocating) {
  // 4000001 is one past the accepted 4000000, and the other two exceed the 32-bit and int64
  // limits. All are refused with 101100, and n keeps its 3 elements.
  for (const char* body : {"VAR_EDIT n resize=4000001", "VAR_EDIT n resize=2147483648",
                           "VAR_EDIT n resize=9223372036854775807"}) {
    ScriptRun run(edit_script(body));
    run.frames(1);
    EXPECT_EQ(run.message(), 101100u) << body;
    EXPECT_EQ(run.in->variables()[1004].element_count, 3);
  }
  // Exactly 4000000 elements is accepted and allocated.
  ScriptRun run(edit_script("VAR_EDIT n resize=4000000"));
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.in->variables()[1004].integers.size(), 4000000u);
}

TEST(VarEdit, ResetReappliesGlobalRecordsSelectedByKindAndType) {
  // a through e are variables 1000 to 1004, and e is declared without a kind.
  ScriptRun run(R"(GLOBAL INT a = 5 kind=1
GLOBAL INT b = 6 kind=2
GLOBAL REAL c = 1.5 kind=1
GLOBAL STR d = "x" kind=1
GLOBAL INT e[2] = 7
*SYSTEM_START
a = 0
b = 0
c = 0
d = "y"
INT_DECLARE e[4] = 0
VAR_EDIT reset=1 int_kind1=1 text_kind1=1
QUIT
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  // a and d are restored because int_kind1 and text_kind1 select kind 1 integers and texts. e goes
  // back from 4 elements to 2, each 7.
  EXPECT_EQ(run.i(1000), 5);
  EXPECT_EQ(run.i(1001), 0) << "kind 2 not selected";
  EXPECT_EQ(run.r(1002), 0.0) << "no real kind selected";
  EXPECT_EQ(run.t(1003), "x");
  EXPECT_EQ(run.in->variables()[1004].integers, (std::vector<std::int64_t>{7, 7}))
      << "kind 0 records are always applied, with their dimensions";
}

}  // namespace
}  // namespace mireta::vm::testing
