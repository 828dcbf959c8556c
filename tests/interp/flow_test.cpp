// Jumps, calls, conditional blocks, loops, waits and QUIT in built scripts.
#include "interp_test_support.h"

namespace mireta::vm::testing {
namespace {

// The runs read a, b and c back as variables 1000, 1001 and 1002, in declaration order.
constexpr const char* kProject = "GLOBAL INT a = 0\nGLOBAL INT b = 0\nGLOBAL INT c = 0\n";

struct LoopCase {
  const char* count;
  std::int64_t runs;
};

TEST(Loop, CountDecidesHowOftenTheBodyRuns) {
  // A count of 0 skips the body, a negative count such as -4 runs it once, and other counts run it
  // that many times. Each case also checks that b, set to $48 inside the loop, ends equal to the
  // run count.
  const LoopCase cases[] = {{"3", 3}, {"0", 0}, {"-4", 1}, {"1", 1}};
  for (const LoopCase& c : cases) {
    ScriptRun run(std::string("*SYSTEM_START\nLOOP ") + c.count +
                      "\n  a += 1\n  b = $48\nLOOP_END\nc = $48\nQUIT\n",
                  kProject);
    run.frames(2);
    EXPECT_EQ(run.i(1000), c.runs) << "LOOP " << c.count;
    EXPECT_EQ(run.i(1001), c.runs) << "system variable 48 counts the iterations";
    EXPECT_EQ(run.i(1002), 0) << "48 reads 0 outside loops";
    EXPECT_EQ(run.message(), 0u);
  }
}

TEST(Loop, EndlessLoopRunsUntilBreakAndBreakTwoLeavesBothLoops) {
  // LOOP -1 repeats until broken. LOOP_BREAK 2 leaves the inner loop, its IF and the outer loop at
  // once, so a counts one outer pass and b stops at 3, and both depths return to 0.
  ScriptRun run(R"(*SYSTEM_START
LOOP -1
  a += 1
  LOOP 10
    b += 1
    IF b == 3
      LOOP_BREAK 2
    END_IF
  LOOP_END
LOOP_END
c = 1
QUIT
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 1);
  EXPECT_EQ(run.i(1001), 3);
  EXPECT_EQ(run.i(1002), 1);
  EXPECT_EQ(run.in->task().loop_depth, 0);
  EXPECT_EQ(run.in->task().conditional_depth, 0);
}

TEST(Loop, ContinueKeepsCounting) {
  // $48 runs from 1 to 5 even on iterations cut short by LOOP_CONTINUE, so the even ones skip a +=
  // 1 and a ends at 3.
  ScriptRun run(R"(*SYSTEM_START
LOOP 5
  IF $48 % 2 == 0
    LOOP_CONTINUE
  END_IF
  a += 1
LOOP_END
QUIT
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 3) << "iterations 1, 3, 5";
  EXPECT_EQ(run.in->task().loop_depth, 0);
}

struct BranchCase {
  std::int64_t value;
  std::int64_t branch;
};

TEST(Conditional, EachBranchOfAnIfChainRunsAlone) {
  // Values 1 and 2 pick their own branch; 7 falls through to ELSE. In every case execution resumes
  // after END_IF, which b = 1 shows.
  const BranchCase cases[] = {{1, 1}, {2, 2}, {7, 3}};
  for (const BranchCase& c : cases) {
    ScriptRun run("*SYSTEM_START\nc = " + std::to_string(c.value) + R"(
IF c == 1
  a = 1
ELSE_IF c == 2
  a = 2
ELSE
  a = 3
END_IF
b = 1
QUIT
)",
                  kProject);
    run.frames(1);
    EXPECT_EQ(run.i(1000), c.branch) << c.value;
    EXPECT_EQ(run.i(1001), 1);
    EXPECT_EQ(run.in->task().conditional_depth, 0);
  }
}

TEST(Conditional, FalseIfWithoutElseContinuesAfterEndIf) {
  ScriptRun run("*SYSTEM_START\nIF 0\n  a = 1\nEND_IF\nb = 1\nQUIT\n", kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 0);
  EXPECT_EQ(run.i(1001), 1);
  EXPECT_EQ(run.in->task().conditional_depth, 0);
}

TEST(Conditional, IfExitLeavesNestedBlocksAndIfRepeatTestsAgain) {
  // IF_EXIT 2 leaves both open IFs, skipping both a = 99 and a = 98. IF_REPEAT then tests a < 3
  // again, so the body raises a from 0 to 3.
  ScriptRun run(R"(*SYSTEM_START
IF 1
  IF 1
    IF_EXIT 2
    a = 99
  END_IF
  a = 98
END_IF
IF a < 3
  a += 1
  IF_REPEAT
END_IF
QUIT
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 3);
  EXPECT_EQ(run.in->task().conditional_depth, 0);
  EXPECT_EQ(run.message(), 0u);
}

TEST(Conditional, LeavingMoreBlocksThanAreOpenFailsWithoutCrashing) {
  // Each count exceeds the blocks actually open, even 10^12, and each fails with the fatal 101300
  // instead of unwinding further.
  const char* scripts[] = {
      "*SYSTEM_START\nIF 1\n  IF_EXIT 5\nEND_IF\nQUIT\n",
      "*SYSTEM_START\nIF 1\n  IF_REPEAT 3\nEND_IF\nQUIT\n",
      "*SYSTEM_START\nLOOP 2\n  LOOP_BREAK 9\nLOOP_END\nQUIT\n",
      "*SYSTEM_START\nLOOP 2\n  LOOP_CONTINUE 1000000000000\nLOOP_END\nQUIT\n",
  };
  for (const char* s : scripts) {
    ScriptRun run(s, kProject);
    run.frames(1);
    EXPECT_EQ(run.message(), 101300u) << s;
    EXPECT_TRUE(run.capture.fatal());
  }
}

TEST(Call, ParametersAndResultsReachTheirFrames) {
  // Inside SUB, int1 and int3 reach $53[0] and $53[2], giving 5 * 100 + 7 = 507, and real2 reaches
  // $54[1], so int2 returns 2.5 * 2 = 5 and a = 1 + 5. The caller reads the results from $60, $61,
  // $62 and $64.
  ScriptRun run(R"(GLOBAL REAL r = 0
GLOBAL STR s = ""
*SYSTEM_START
CALL "SUB" int1=5 int3=7 real2=2.5 text1="hi"
a = $60[0] + $60[1]
b = $64[1] * 10 + $64[2]
r = $61[0]
s = $62[0]
QUIT
*SUB
c = $53[0] * 100 + $53[2] + $57[1] * 1000 + $56[1] * 10000 + $58[1] * 100000
RETURN int1=1 int2=$54[1] * 2 real1=0.5 text1=$55[0] + "!"
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.message(), 0u) << run.capture.first_text();
  EXPECT_EQ(run.i(1002), 507 + 0 + 10000 + 100000) << "parameter 2 was not given";
  EXPECT_EQ(run.i(1000), 1 + 5);
  EXPECT_EQ(run.i(1001), 10);
  EXPECT_EQ(run.r(1003), 0.5);
  EXPECT_EQ(run.t(1004), "hi!");
  EXPECT_EQ(run.in->task().call_depth, 0);
}

TEST(Call, SixtyFourthNestedCallFails) {
  // Each DEEP call adds 1 before calling again. Call 64 fails with 101600, after calls 1 through
  // 63 have left a at 63.
  ScriptRun run("*SYSTEM_START\nCALL \"DEEP\"\nQUIT\n*DEEP\na += 1\nCALL \"DEEP\"\nRETURN\n",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.message(), 101600u);
  EXPECT_EQ(run.i(1000), 63);
}

// A routine that returns from inside its own IF or LOOP leaves the caller
// with the caller's blocks: a later ELSE or LOOP_END of the caller acts on
// the caller's block, and many such calls never nest too deep.
struct ReturnCase {
  const char* what;
  const char* script;
  std::int64_t a, b;
};

TEST(Call, ReturningFromInsideABlockGivesTheCallerItsOwnBlocksBack) {
  const ReturnCase cases[] = {
      {"ELSE after a return from inside an IF", R"(*SYSTEM_START
IF c == 0
  CALL "SUB"
  a = 1
ELSE
  a = 2
END_IF
b = 1
QUIT
*SUB
IF 1
  RETURN
END_IF
RETURN
)",
       1, 1},
      {"LOOP_END after a return from inside a LOOP", R"(*SYSTEM_START
LOOP 3
  CALL "SUB"
  a += 1
LOOP_END
b = 1
QUIT
*SUB
LOOP 5
  RETURN
LOOP_END
RETURN
)",
       3, 1},
      {"a hundred returns from inside an IF", R"(*SYSTEM_START
LOOP 100
  CALL "SUB"
LOOP_END
b = 1
QUIT
*SUB
IF 1
  a += 1
  RETURN
END_IF
RETURN
)",
       100, 1},
      {"a return inside the caller's own open IF keeps it open", R"(*SYSTEM_START
IF 1
  CALL "SUB"
  IF_EXIT
END_IF
b = 1
QUIT
*SUB
a = 1
RETURN
)",
       1, 1},
  };
  // The fourth case shows a return that leaves the caller's own IF intact, so the IF_EXIT after
  // the CALL still finds a block to leave.
  for (const ReturnCase& c : cases) {
    ScriptRun run(c.script, kProject);
    run.frames(1);
    EXPECT_EQ(run.message(), 0u) << c.what << ": " << run.capture.first_text();
    EXPECT_EQ(run.i(1000), c.a) << c.what;
    EXPECT_EQ(run.i(1001), c.b) << c.what;
    EXPECT_EQ(run.in->task().conditional_depth, 0) << c.what;
    EXPECT_EQ(run.in->task().loop_depth, 0) << c.what;
  }
}

TEST(Call, ReturnAtDepthZeroInSystemFails) {
  // RETURN with no CALL open is refused with the same 101300 as leaving too many blocks.
  ScriptRun run("*SYSTEM_START\nRETURN\n", kProject);
  run.frames(1);
  EXPECT_EQ(run.message(), 101300u);
}

TEST(Jump, AcrossScriptsLoadsTheTargetOnceAndUnknownLabelsFail) {
  // s0 jumps into s1, which jumps back to BACK from inside a loop. So a = 1 + 100 and depths
  // reset, and s1's compiled file is read just once.
  build::BuildResult r = build::build_game(
      {"GLOBAL INT a = 0\nscript \"s0.mrs\"\nscript \"s1.mrs\"",
       {{"s0.mrs", "*SYSTEM_START\nJUMP \"OTHER\"\n*BACK\na += 100\nQUIT\n"},
        {"s1.mrs", "*OTHER\na += 1\nLOOP 2\n*IN_LOOP\n  JUMP \"BACK\"\nLOOP_END\nQUIT\n"}}},
      {kInterpKey});
  ASSERT_TRUE(r.ok()) << r.error_text();
  ScriptRun run(r.game->files);
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000), 101);
  EXPECT_EQ(run.files.reads["qsbin\\qst00001.qbn"], 1);

  // A label built at run time that matches no label fails with 108180.
  ScriptRun missing("*SYSTEM_START\nc = 1\nJUMP \"NO\" + \"WHERE\"\n", kProject);
  missing.frames(1);
  EXPECT_EQ(missing.message(), 108180u);
}

TEST(Jump, IntoALoopOfACalledRoutineAddsTheFramesDepths) {
  // The JUMP lands on INNER inside LOOP 3, so its loop depth of 1 adds to the depth of 1 that the
  // CALL saved from the outer LOOP 2, and TASK_QUERY stores 2 in a.
  ScriptRun run(R"(*SYSTEM_START
LOOP 2
  CALL "SUB"
LOOP_END
QUIT
*SUB
JUMP "INNER"
LOOP 3
*INNER
  TASK_QUERY result=a loop_depth=1
  RETURN
LOOP_END
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000), 2) << "the label's depth 1 plus the CALL's saved loop depth 1";
}

TEST(Wait, FramesAndMillisecondsEndTheTurn) {
  // frames(n, ms) advances n frames of ms each. After WAIT ms=100, six 16 ms frames (96 ms) still
  // wait, and the seventh, at 112 ms, resumes.
  ScriptRun run("*SYSTEM_START\nWAIT 1\na = 1\nWAIT ms=100\nb = 1\nQUIT\n", kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 0);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 1) << "WAIT 1 resumes next frame";
  EXPECT_EQ(run.i(1001), 0);
  run.frames(6, 16);
  EXPECT_EQ(run.i(1001), 0) << "96 ms later";
  run.frames(1, 16);
  EXPECT_EQ(run.i(1001), 1);
}

TEST(Wait, MillisecondDeadlineAcrossTheClockWrap) {
  ScriptRun run("*SYSTEM_START\nWAIT ms=100\na = 1\nQUIT\n", kProject);
  // The clock starts 16 ms before the 32-bit value wraps, so the 100 ms deadline falls past zero.
  // The run must neither resume at the wrap nor wait forever, and it resumes on the third 50 ms
  // frame.
  run.host.now = 0xFFFFFFF0u;
  run.frames(1, 50);
  EXPECT_EQ(run.i(1000), 0);
  run.frames(1, 50);
  EXPECT_EQ(run.i(1000), 0) << "the wrapped deadline has not been reached yet";
  run.frames(1, 50);
  EXPECT_EQ(run.i(1000), 1);
}

TEST(Quit, StopsEveryFurtherCommandAndKeepsTheRestartFlag) {
  // QUIT 1 ends SYSTEM's frame and every later one, so neither the a = 1 after it nor the b = 1 of
  // the already created task t ever runs. Its argument sets host.restart, and QUIT raises no
  // message.
  ScriptRun run("*SYSTEM_START\nTASK \"t\" label=\"T\"\nQUIT 1\na = 1\n*T\nb = 1\nQUIT\n",
                kProject);
  run.frames(3);
  EXPECT_EQ(run.i(1000), 0);
  EXPECT_EQ(run.i(1001), 0) << "the task created ahead of SYSTEM never ran";
  EXPECT_TRUE(run.host.restart);
  EXPECT_EQ(run.message(), 0u);
}

}  // namespace
}  // namespace mireta::vm::testing
