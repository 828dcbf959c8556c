// Setting commands, SCRIPT_INFO and system variables.
#include "interp_test_support.h"

namespace mireta::vm::testing {
namespace {

// a is variable 1000 and s is variable 1001.
constexpr const char* kProject = "GLOBAL INT a[8] = 0\nGLOBAL STR s[4] = \"\"\n";

TEST(Settings, SwitchInputFrameRateAndGameSize) {
  // Switch numbers count from 1, so #2 and #5 land at indices 1 and 4, and switch 1 keeps its
  // starting 1. The width of 100000 is ignored without a message, so the size stays 1024 × 768.
  // Turning the mouse off also hides the cursor and sets cursor_pending to 2.
  ScriptRun run(R"(*SYSTEM_START
SWITCH_SET #2=0 #5=7
INPUT_SET mouse=0 joystick=1
FRAME_RATE_SET fps=30 skip=1
FRAME_RATE_SET fps=0
ENGINE_SET width=800
ENGINE_SET width=1024 height=768 no_screensaver=1
ENGINE_SET width=100000 height=768
QUIT
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  const EngineSettings& st = run.in->settings();
  EXPECT_EQ(st.switches[1], 0);
  EXPECT_EQ(st.switches[4], 7);
  EXPECT_EQ(st.switches[0], 1);
  EXPECT_EQ(st.mouse_enabled, 0);
  EXPECT_EQ(st.cursor_pending, 2);
  EXPECT_EQ(st.cursor_visible, 0);
  EXPECT_EQ(st.joystick_enabled, 1);
  EXPECT_EQ(st.frame_rate, 30) << "a rate of 0 is ignored";
  EXPECT_EQ(st.frame_skip_allowed, 1);
  EXPECT_EQ(st.game_width, 1024);
  EXPECT_EQ(st.game_height, 768);
  EXPECT_EQ(st.suppress_screen_saver, 1);
}

TEST(Settings, PlayTimersStopAndResume) {
  ScriptRun run(R"(*SYSTEM_START
ENGINE_SET timer2=0
WAIT ms=3000
ENGINE_SET timer2=1
a[0] = $1[1]
a[1] = $1[2]
QUIT
)",
                kProject);
  // All timer bases start equal, so any difference between $1[1] and $1[2] comes from timer 2
  // being stopped. 400 frames of 10 ms cover the 3000 ms wait.
  run.in->timers().base.fill(1000);
  run.frames(400, 10);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0) - run.i(1000, 1), 3000) << "timer 2 lags by the stopped time";
}

TEST(Settings, ScriptInfo) {
  // count=1 gives 2 scripts. Script indices start at 1: index 2 gives b.mrs's 9, while index 3 and
  // index 0 give 0 or an empty name without any message.
  build::BuildResult r = build::build_game(
      {"GLOBAL INT a[8] = 0\nGLOBAL STR s[4] = \"\"\nscript \"first.mrs\" 7\nscript \"b.mrs\" 9",
       {{"first.mrs", R"(*SYSTEM_START
SCRIPT_INFO count=1 result=a[0]
SCRIPT_INFO value=1 index=2 result=a[1]
SCRIPT_INFO value=1 index=3 result=a[2]
SCRIPT_INFO name=1 index=1 result=s[0]
SCRIPT_INFO name=1 index=0 result=s[1]
SCRIPT_INFO result=a[3]
QUIT
)"},
        {"b.mrs", "*B\nQUIT\n"}}},
      {kInterpKey});
  ASSERT_TRUE(r.ok()) << r.error_text();
  ScriptRun run(r.game->files);
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0), 2);
  EXPECT_EQ(run.i(1000, 1), 9);
  EXPECT_EQ(run.i(1000, 2), 0);
  EXPECT_EQ(run.t(1001, 0), "first.mrs");
  EXPECT_EQ(run.t(1001, 1), "");
  EXPECT_EQ(run.i(1000, 3), 0);
}

TEST(SystemVariables, FactsTimeArgumentsAndPaths) {
  ScriptRun run(R"(*SYSTEM_START
a[0] = $0[2]
a[1] = $0[3]
a[2] = $0[10]
a[3] = $13
a[4] = $108
a[5] = $2
s[0] = $12[1]
s[1] = $127[65] + $127[66]
s[2] = $104
QUIT
)",
                kProject);
  // 17 March 2024 is a Sunday, so $0[3] reads 0. The two arguments make $13 read 2, and $12[1]
  // reads the second argument.
  run.in->facts().local_time = [] { return LocalTime{2024, 3, 17, 0, 12, 0, 0, 0}; };
  run.in->facts().start_time = LocalTime{2023, 1, 2, 1, 0, 0, 0, 0};
  run.in->facts().arguments = {"mireta", "-x"};
  run.in->facts().folders[1] = "Z:\\game\\";
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.i(1000, 0), 17);
  EXPECT_EQ(run.i(1000, 1), 0) << "Sunday";
  EXPECT_EQ(run.i(1000, 2), 2) << "start-up day";
  EXPECT_EQ(run.i(1000, 3), 2);
  EXPECT_EQ(run.i(1000, 4), 481);
  EXPECT_EQ(run.i(1000, 5), 255);
  EXPECT_EQ(run.t(1001, 0), "-x");
  EXPECT_EQ(run.t(1001, 1), "AB");
  EXPECT_EQ(run.t(1001, 2), "Z:\\game\\");
}

TEST(SystemVariables, DropListIsBoundedByTheListItself) {
  // Setting $15 to 5 does not widen the read: with a one-entry list, $14[3] is out of range.
  ScriptRun run("*SYSTEM_START\n$15 = 5\ns[0] = $14[0]\nQUIT\n", kProject);
  run.in->settings().drop_list = {"Z:\\a.png"};
  run.frames(1);
  EXPECT_EQ(run.message(), 0u);
  EXPECT_EQ(run.t(1001, 0), "Z:\\a.png");
  ScriptRun past("*SYSTEM_START\n$15 = 5\ns[0] = $14[3]\nQUIT\n", kProject);
  past.in->settings().drop_list = {"Z:\\a.png"};
  past.frames(1);
  EXPECT_EQ(past.message(), 107010u);
}

TEST(SystemVariables, LabelExists) {
  // Only store=1 writes the answer, 1 when the label exists and 0 when it does not. Storing into a
  // text variable raises a message.
  ScriptRun run(R"(*SYSTEM_START
LABEL_EXISTS "SYSTEM_START" result=a[0] store=1
LABEL_EXISTS "NOPE" result=a[1] store=1
a[2] = 5
LABEL_EXISTS "SYSTEM_START" result=a[2]
LABEL_EXISTS "SYSTEM_START" result=s[0] store=1
QUIT
)",
                kProject);
  run.frames(1);
  EXPECT_EQ(run.i(1000, 0), 1);
  EXPECT_EQ(run.i(1000, 1), 0);
  EXPECT_EQ(run.i(1000, 2), 5) << "without keyword 2 nothing is stored";
  EXPECT_EQ(run.message(), 101140u);
}

}  // namespace
}  // namespace mireta::vm::testing
