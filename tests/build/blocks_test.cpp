// Block targets, label depths, call counts and line numbers in built scripts.
#include <gtest/gtest.h>

#include "base/qbn_format.h"
#include "build_test_support.h"

namespace mireta::build::testing {
namespace {

// One opcode per command, in command order.
std::vector<std::uint8_t> opcodes(const vm::ScriptRecord& s) {
  std::vector<std::uint8_t> out;
  for (const vm::CommandRecord& c : s.commands) out.push_back(c.opcode);
  return out;
}

// The record-th argument of a command holds a jump target, a command index, in its length field.
std::uint32_t target(const vm::ScriptRecord& s, std::size_t command, std::size_t record) {
  return s.arguments[s.commands[command].first_argument + record].length;
}

TEST(Blocks, IfElseIfElseChainsJumpToTheNextBranchAndEnd) {
  LoadedGame g(build_ok(R"(*SYSTEM_START
IF $1000 == 1
  WAIT 1
ELSE_IF $1000 == 2
  WAIT 2
ELSE
  WAIT 3
END_IF
QUIT
)"));
  const vm::ScriptRecord* s = g.script(0);
  ASSERT_NE(s, nullptr) << g.capture.first_text();
  // 0 IF, 1 WAIT, 2 ELSE, 3 ELSE_IF, 4 WAIT, 5 ELSE, 6 WAIT, 7 END_IF, 8 QUIT
  EXPECT_EQ(opcodes(*s), (std::vector<std::uint8_t>{45, 102, 46, 11, 102, 46, 102, 49, 14}));
  // The IF's false target 3 skips the ELSE at 2, which only ends the IF branch, and lands on the
  // ELSE_IF; its end target is the END_IF at 7.
  EXPECT_EQ(target(*s, 0, 1), 3u) << "IF false -> the ELSE_IF";
  EXPECT_EQ(target(*s, 0, 2), 7u) << "IF end -> END_IF";
  // The ELSE_IF's false target 6 skips past the ELSE at 5.
  EXPECT_EQ(target(*s, 3, 1), 6u) << "ELSE_IF false -> after the ELSE";
  EXPECT_EQ(s->commands[2].line, 4u) << "the leaving ELSE carries the ELSE_IF's line";
  EXPECT_EQ(s->commands[3].line, 4u);
}

TEST(Blocks, IfWithoutElseHasElseTargetZeroAndNestedLoopsCloseInnermostFirst) {
  LoadedGame g(build_ok(R"(*SYSTEM_START
LOOP 3
  IF 1
    LOOP -1
      LOOP_BREAK 2
    LOOP_END
  END_IF
LOOP_END
QUIT
)"));
  const vm::ScriptRecord* s = g.script(0);
  ASSERT_NE(s, nullptr);
  // Commands: 0 LOOP, 1 IF, 2 LOOP, 3 LOOP_BREAK, 4 LOOP_END, 5 END_IF, 6 LOOP_END; the outer LOOP
  // targets 6, the IF without an ELSE has else target 0 and end 5, and the inner LOOP targets 4.
  EXPECT_EQ(target(*s, 0, 1), 6u);
  EXPECT_EQ(target(*s, 1, 1), 0u);
  EXPECT_EQ(target(*s, 1, 2), 5u);
  EXPECT_EQ(target(*s, 2, 1), 4u);
}

TEST(Blocks, LabelsRecordTheirCommandAndBlockDepths) {
  LoadedGame g(build_ok(R"(*SYSTEM_START
LOOP 2
  IF 1
*INSIDE
    WAIT 1
  END_IF
LOOP_END
*AFTER
QUIT
)"));
  const vm::LabelTable& labels = g.program->labels();
  const vm::Label& inside = labels[static_cast<std::size_t>(labels.find("INSIDE"))];
  // Labels are not commands: INSIDE sits at the WAIT (index 2) inside one IF and one LOOP, and
  // AFTER at the QUIT (index 5) outside both.
  EXPECT_EQ(inside.command_index, 2u);
  EXPECT_EQ(inside.conditional_depth, 1);
  EXPECT_EQ(inside.loop_depth, 1);
  const vm::Label& after = labels[static_cast<std::size_t>(labels.find("AFTER"))];
  EXPECT_EQ(after.command_index, 5u);
  EXPECT_EQ(after.conditional_depth, 0);
  EXPECT_EQ(after.loop_depth, 0);
}

TEST(Blocks, CallAndReturnCountTheirParametersInTheAuxiliaryWord) {
  LoadedGame g(build_ok(R"(*SYSTEM_START
CALL "SUB" int1=1 int3=3 real2=2.5 text1="a"
CALL "SUB"
CALL "SUB" int1=1 @aux=0
QUIT
*SUB
RETURN int2=5 text4="x"
)"));
  const vm::ScriptRecord* s = g.script(0);
  ASSERT_NE(s, nullptr);
  // The counts are the highest index used per kind, not how many are given: int1 and int3 give 3,
  // real2 gives 2, text1 gives 1.
  EXPECT_EQ(qbn::unpack_call_counts(s->commands[0].aux), (qbn::CallCounts{3, 2, 1}));
  EXPECT_EQ(s->commands[1].aux, 0);
  EXPECT_EQ(s->commands[2].aux, 0) << "an explicit @aux wins";
  // The RETURN is command 4, since the label SUB adds no command; int2 and text4 give {2, 0, 4}.
  EXPECT_EQ(qbn::unpack_call_counts(s->commands[4].aux), (qbn::CallCounts{2, 0, 4}));
  EXPECT_EQ(s->arguments[s->commands[0].first_argument].label_word(),
            static_cast<std::uint16_t>(g.program->find_label("SUB")))
      << "the CALL label resolves at load";
}

TEST(Blocks, ArgumentsCarryKeywordKindAndOperator) {
  LoadedGame g(build_ok(R"(GLOBAL REAL speed = 1.5
*SYSTEM_START
LAYER_SET "bg" x+=5 #5:real=2 file="cg/bg01"
speed *= 2
$1000 %= 3
QUIT
)"));
  const vm::ScriptRecord* s = g.script(0);
  ASSERT_NE(s, nullptr);
  // The positional text is keyword 0 of text kind 3, x+= is keyword 4 with operator aux 1, #5:real
  // is keyword 5 of kind 2, and file is keyword 33.
  const vm::ArgumentRecord* a = &s->arguments[s->commands[0].first_argument];
  EXPECT_EQ(a[0].keyword, 0);
  EXPECT_EQ(a[0].evaluator_kind, 3) << "text keyword";
  EXPECT_EQ(a[1].keyword, 4);
  EXPECT_EQ(a[1].aux, 1) << "+=";
  EXPECT_EQ(a[2].keyword, 5);
  EXPECT_EQ(a[2].evaluator_kind, 2);
  EXPECT_EQ(a[3].keyword, 33);
  const vm::ArgumentRecord* let = &s->arguments[s->commands[1].first_argument];
  EXPECT_EQ(s->commands[1].opcode, 54);
  EXPECT_EQ(let[0].aux, 3) << "*=";
  EXPECT_EQ(let[1].evaluator_kind, 2) << "assigning to a real variable uses real arithmetic";
  EXPECT_EQ(s->arguments[s->commands[2].first_argument].aux, 5) << "%=";
}

TEST(Blocks, SourceLinesGoIntoTheLineSectionAndLineDirectivesMoveThem) {
  LoadedGame g(build_ok("// first\n\n*SYSTEM_START\nWAIT 1\nLINE 100\nWAIT 2\nQUIT\n"));
  const vm::ScriptRecord* s = g.script(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->commands[0].line, 4u);
  EXPECT_EQ(s->commands[1].line, 100u);
  EXPECT_EQ(s->commands[2].line, 101u);
}

TEST(Blocks, DeclarationsGetNumbersFromOneThousandAndLocalsTheirScript) {
  BuildResult r = build_game(
      {"GLOBAL INT a = 7\nGLOBAL STR $1000 named = \"x\"\nscript \"s0.mrs\"\nscript \"s1.mrs\" 42",
       {{"s0.mrs", "*SYSTEM_START\nLOCAL REAL r[2, 3] = -0.5\nr[1, 2] = a\nQUIT\n"},
        {"s1.mrs", "LOCAL INT r = 1\n*S1\nr = 2\nQUIT\n"}}},
      {kTestKey});
  ASSERT_TRUE(r.ok()) << r.error_text();
  LoadedGame g(*r.game);
  ASSERT_TRUE(g.program) << g.capture.first_text();
  // The project's own declarations are the last four, in declaration order.
  std::vector<vm::VariableDeclaration> own(g.program->declarations().end() - 4,
                                           g.program->declarations().end());
  // The later $1000 claims 1000 explicitly, so the earlier a gets the next free number.
  EXPECT_EQ(own[0].variable, 1001) << "1000 is taken by an explicit number";
  EXPECT_EQ(own[0].integer, 7);
  EXPECT_EQ(own[1].variable, 1000);
  EXPECT_EQ(own[2].scope, 2);
  EXPECT_EQ(own[2].script_number, 0);
  EXPECT_EQ(own[2].dimensions, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(own[2].real, -0.5);
  EXPECT_EQ(own[3].script_number, 1);
  // Each script's LOCAL r gets a variable number of its own.
  EXPECT_NE(own[3].variable, own[2].variable);
  EXPECT_EQ(g.program->scripts().values[1], 42u);
  EXPECT_EQ(g.program->scripts().names[1], "s1.mrs");
}

}  // namespace
}  // namespace mireta::build::testing
