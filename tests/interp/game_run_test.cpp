// A whole game built from the text form and run headless by the engine with
// the fixed-step clock: jumps across files, calls with parameters and
// results, nested blocks and loops, tasks with waits and every LET operator.

#include "build/game_builder.h"
#include "engine/engine_fixture.h"

namespace mireta::testing {
namespace {

// The globals are numbered from 1000 upward in the order they are declared, as the dump entries
// 1000 to 1005 show. Every ops element starts at 100 and every rops element starts at 7.5.
constexpr const char* kProject = R"(title = "interpreter game"
script "main.mrs"
script "tasks.mrs"
GLOBAL INT ops[9] = 100
GLOBAL REAL rops[9] = 7.5
GLOBAL INT sum = 0
GLOBAL INT ticks[2] = 0
GLOBAL INT result = 0
GLOBAL STR log = ""
)";

// On reals, %=, &=, |= and ^= work on whole numbers: 7.5 % 2 gives 1, 7 & 3 gives 3, 7 | 8 gives
// 15 and 7 ^ 1 gives 6. The inner counter $48 runs from 1 to 4, so each outer pass adds 1 (for 1),
// skips 2, then adds 1 (for 3) and 1000 (for 4). Three outer passes therefore give 3006.
constexpr const char* kMain = R"(*SYSTEM_START
ops[0] = 3
ops[1] += 3
ops[2] -= 3
ops[3] *= 3
ops[4] /= 3
ops[5] %= 3
ops[6] &= 3
ops[7] |= 3
ops[8] ^= 3
rops[0] = 2
rops[1] += 2
rops[2] -= 2
rops[3] *= 2
rops[4] /= 2
rops[5] %= 2
rops[6] &= 3
rops[7] |= 8
rops[8] ^= 1
TASK "a" label="COUNTER" int1=0
TASK "b" label="COUNTER" int1=1
LOOP 3
  LOOP 4
    IF $48 == 2
      LOOP_CONTINUE
    ELSE_IF $48 == 4
      sum += 1000
    ELSE
      sum += 1
    END_IF
  LOOP_END
LOOP_END
CALL "ADD" int1=20 int2=22
result = $60[0]
JUMP "WAITER"
*BACK
log += "back"
WAIT 10
QUIT
*ADD
RETURN int1=$53[0] + $53[1]
)";

// Each COUNTER task indexes ticks with its own int1, so task a counts into ticks[0] and task b
// into ticks[1], five times each. WAITER is reached from main.mrs and jumps back to BACK in that
// file.
constexpr const char* kTasks = R"(*WAITER
log += "waiter;"
WAIT 3
JUMP "BACK"
*COUNTER
LOOP 5
  ticks[$67[0]] += 1
  WAIT 1
LOOP_END
RETURN
)";

using GameRun = EngineFixture;

TEST_F(GameRun, TheInterpreterGameDumpsTheExpectedVariables) {
  build::BuildResult built =
      build::build_game({kProject, {{"main.mrs", kMain}, {"tasks.mrs", kTasks}}});
  ASSERT_TRUE(built.ok()) << built.error_text();
  std::string error;
  ASSERT_TRUE(build::write_game(*built.game, game_, error)) << error;
  DumpedRun run = run_and_dump(100);
  EXPECT_EQ(run.status, Engine::kExitNormal);
  EXPECT_TRUE(run.messages.empty()) << run.messages.front().text;
  EXPECT_LT(run.frames, 100u) << "QUIT ended the run";
  const std::string& json = run.json;
  const char* expected[] = {
      R"("number":1000,"type":"integer","dimensions":[9],"values":[3,103,97,300,33,1,0,103,103])",
      R"("number":1001,"type":"real","dimensions":[9],"values":[2,9.5,5.5,15,3.75,1,3,15,6])",
      R"("number":1002,"type":"integer","dimensions":[],"values":[3006])",
      R"("number":1003,"type":"integer","dimensions":[2],"values":[5,5])",
      R"("number":1004,"type":"integer","dimensions":[],"values":[42])",
      R"("number":1005,"type":"text","dimensions":[],"values":["waiter;back"])",
  };
  // Each fragment is searched as a substring of the dump. The field order inside one entry
  // matters, but the order of the entries does not.
  for (const char* e : expected) EXPECT_NE(json.find(e), std::string::npos) << e << "\n" << json;
}

}  // namespace
}  // namespace mireta::testing
