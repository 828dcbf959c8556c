// TASK, TASK_END, TASK_QUERY, the task pass and the task-state text.
#include "interp_test_support.h"
#include "vm/task_state_text.h"

namespace mireta::vm::testing {
namespace {

// a, b, c and s are variables 1000 to 1003.
constexpr const char* kProject =
    "GLOBAL INT a = 0\nGLOBAL INT b = 0\nGLOBAL INT c = 0\nGLOBAL STR s = \"\"\n";

TEST(Task, TasksRunEachFrameAndInOrder) {
  ScriptRun run(R"(*SYSTEM_START
TASK "t1" label="T1" order=50
TASK "t2" label="T2" order=200
LOOP -1
  WAIT 1
LOOP_END
*T1
LOOP -1
  s += "1"
  WAIT 1
LOOP_END
*T2
LOOP -1
  s += "2"
  WAIT 1
LOOP_END
)",
                kProject);
  run.frames(3);
  EXPECT_EQ(run.message(), 0u);
  // Frame 1 only visits SYSTEM (the child count is read once); from frame 2
  // the pass goes last to first: t2 (order 200), SYSTEM (100), t1 (50).
  EXPECT_EQ(run.t(1003), "2121");
  EXPECT_EQ(run.i(126), 3) << "children of the task-tree root";
}

TEST(Task, RunSwitchesAndRunNow) {
  // run_b=2 keeps the task from running. run_now=1 calls request_run_again, which makes frames()
  // run another pass within the same frame.
  ScriptRun run(R"(*SYSTEM_START
TASK "t" label="T" run_b=2
WAIT 1
TASK "t" run_b=1 run_now=1
WAIT 10
QUIT
*T
a += 1
WAIT 1
JUMP "T"
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000), 0);
  EXPECT_EQ(run.host.run_again_requests, 0);
  run.frames(1);
  EXPECT_EQ(run.host.run_again_requests, 1);
  // Switches 1 and 2 kept it still in frame 1. In frame 2 SYSTEM (last in
  // order) runs first and enables it, so it runs later in the same pass, and
  // again in the pass that run-now asked for.
  EXPECT_EQ(run.i(1000), 2);
  EXPECT_EQ(run.message(), 0u);
}

TEST(Task, OrderOperators) {
  // The order has a floor of 1: 15 - 100 and 1 × -3 both end at 1. Dividing by 0 leaves 9
  // unchanged, and 9 / 2 truncates to 4.
  ScriptRun run(R"(GLOBAL INT o[6] = 0
*SYSTEM_START
TASK "t" label="T" order=10
TASK "t" order+=5
TASK_QUERY "t" result=o[0] order=1
TASK "t" order-=100
TASK_QUERY "t" result=o[1] order=1
TASK "t" order*=-3
TASK_QUERY "t" result=o[2] order=1
TASK "t" order=9
TASK "t" order/=0
TASK_QUERY "t" result=o[3] order=1
TASK "t" order/=2
TASK_QUERY "t" result=o[4] order=1
QUIT
*T
WAIT 1
)");
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0), 15);
  EXPECT_EQ(run.i(1000, 1), 1);
  EXPECT_EQ(run.i(1000, 2), 1);
  EXPECT_EQ(run.i(1000, 3), 9);
  EXPECT_EQ(run.i(1000, 4), 4);
}

TEST(Task, EndAndReturnRemoveTasks) {
  // TASK_END removes t at once, so the query right after it sees no t. U is created in frame 1 and
  // still exists in frame 2; its RETURN at call depth 0 ends it by frame 3.
  ScriptRun run(R"(*SYSTEM_START
TASK "t" label="T"
TASK "u" label="U"
WAIT 1
TASK_END "t"
TASK_QUERY "t" result=a exists=1
TASK_QUERY "u" result=b exists=1
WAIT 1
TASK_QUERY "u" result=c exists=1
QUIT
*T
WAIT 1
JUMP "T"
*U
RETURN
)",
                kProject);
  run.frames(3);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000), 0);
  EXPECT_EQ(run.i(1001), 1) << "U had not run yet in the frame it was created";
  EXPECT_EQ(run.i(1002), 0) << "RETURN at depth 0 ended U";
}

TEST(Task, ErrorsOfTaskCommands) {
  // Each line runs in a fresh game. A task name of 300 characters and a malformed state text are
  // both refused.
  struct Case {
    std::string line;
    std::uint32_t message;
  } cases[] = {
      {"TASK_END \"SYSTEM\"", 101420},
      {"TASK_END", 101420},
      {"TASK \"missing\" run_a=1", 101400},
      {"TASK_END \"missing\"", 101400},
      {"TASK \"t\" label=\"NOWHERE\"", 108180},
      {"TASK \"" + std::string(300, 'x') + "\" label=\"SYSTEM_START\"", 100242},
      {"TASK \"SYSTEM\" state=\"bad\"", 900000},
  };
  for (const Case& c : cases) {
    ScriptRun run(std::string("*SYSTEM_START\n") + c.line + "\nQUIT\n", kProject);
    run.frames(1);
    EXPECT_EQ(run.message(), c.message) << c.line;
  }
}

TEST(Task, QueryAnswersAndTaskParameters) {
  // int parameters are read through $67 and real parameters through $68, both indexed from 0, so
  // real2 is $68[1]. The first script counts as number 0 and a query for an unknown task simply
  // stores 0. SYSTEM waits at call depth 0.
  ScriptRun run(R"(GLOBAL INT q[8] = 0
GLOBAL REAL r = 0
*SYSTEM_START
TASK "t" label="T" run_a=3 int1=11 real2=2.5
WAIT 2
TASK_QUERY "t" result=q[0] run_a=1
TASK_QUERY "t" result=q[1] script_number=1
TASK_QUERY "t" result=s script_name=1
TASK_QUERY result=q[2] call_depth=1
TASK_QUERY "nobody" result=q[3] exists=1
QUIT
*T
q[4] = $67[0]
r = $68[1]
WAIT 1
)",
                kProject);
  run.frames(3);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1004, 0), 3);
  EXPECT_EQ(run.i(1004, 1), 0);
  EXPECT_EQ(run.t(1003), "main.mrs");
  EXPECT_EQ(run.i(1004, 2), 0);
  EXPECT_EQ(run.i(1004, 3), 0);
  EXPECT_EQ(run.i(1004, 4), 11);
  EXPECT_DOUBLE_EQ(run.r(1005), 2.5);
}

TEST(TaskState, RoundTripRestoresStacksIndexAndScript) {
  // After two frames, T waits inside SUB, inside the IF, inside the LOOP. U is built from T's
  // state text, so it gets all three depths of 1 and continues from SUB's WAIT instead of running
  // its own b = 1.
  ScriptRun run(R"(*SYSTEM_START
TASK "t" label="T"
WAIT 2
TASK_QUERY "t" result=s state=1
TASK "u" label="U" state=s
WAIT 1
QUIT
*T
LOOP 4
  IF 1
    CALL "SUB"
  END_IF
LOOP_END
*SUB
WAIT 1
a += 1
RETURN
*U
b = 1
)",
                kProject);
  run.frames(3);
  ASSERT_EQ(run.message(), 0u) << run.capture.first_text();
  image::ObjectNode* u =
      image::find_node(run.trees.task.top, "u", image::NodeKind::kLeaf, run.capture.messages);
  ASSERT_NE(u, nullptr);
  TaskRecord* rec = run.in->record_of(*u);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->loop_depth, 1);
  EXPECT_EQ(rec->conditional_depth, 1);
  EXPECT_EQ(rec->call_depth, 1);
  EXPECT_EQ(run.i(1001), 0) << "U resumes inside SUB, not at its label";
  const std::string text = run.t(1003);
  auto state = parse_task_state(text);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->script_name, "main.mrs");
}

TEST(TaskState, MalformedTextsChangeNothing) {
  TaskRecord task;
  task.conditional_depth = 2;
  task.loop_depth = 1;
  task.loops[0].counter = 5;
  // The unmodified text must parse, so each refusal below comes from its own edit alone.
  const std::string good = write_task_state(task, "main.mrs");
  ASSERT_TRUE(parse_task_state(good).has_value());
  std::string deep = good;
  deep[8] = 'e';  // depth 64
  deep[9] = 'a';
  std::string long_name(good);
  long_name.replace(long_name.size() - 8 - 8, 8, "aaaabaah");  // L = 4103
  const std::string cases[] = {
      good.substr(1),                         // bad header
      deep,                                   // depth 64
      good.substr(0, good.size() - 1),        // short
      good + "x",                             // longer than its name
      std::string(good).replace(10, 1, "z"),  // not a letter a-p
      long_name,
  };
  // Every malformed text is refused as a whole rather than partly applied.
  for (const std::string& c : cases) EXPECT_FALSE(parse_task_state(c).has_value());
}

TEST(TaskState, UnknownScriptFailsAndTheTaskStays) {
  TaskRecord task;
  // A default TaskRecord is written with a script name the game lacks. The text is placed in s
  // before the first frame, so TASK state=s reads it.
  const std::string text = write_task_state(task, "nothere.mrs");
  ScriptRun run("*SYSTEM_START\nTASK state=s\nQUIT\n", kProject);
  run.in->variables().set_text(1003, 0, text);
  run.frames(1);
  EXPECT_EQ(run.message(), 102130u);
}

}  // namespace
}  // namespace mireta::vm::testing
