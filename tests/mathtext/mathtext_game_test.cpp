// A whole game using every VAR_EDIT and VAR_QUERY mode, built from the text
// form and run headless by the engine with the fixed-step clock.

#include "build/game_builder.h"
#include "engine/engine_fixture.h"

namespace mireta::testing {
namespace {

// The dump numbers the globals in declaration order: num 1000, out 1003, arr 1004, q 1005, k 1006
// and conv 1008. k is the only kind=1 global, which the int_kind1 reset restores.
constexpr const char* kProject = R"(title = "math and text"
script "main.mrs"
GLOBAL INT num = -12 kind=2
GLOBAL REAL re = 0.25 kind=2
GLOBAL STR s = "あいうえお" kind=2
GLOBAL STR out[12] = "" kind=2
GLOBAL INT arr[3] = 0 kind=2
GLOBAL INT q[10] = 0 kind=2
GLOBAL INT k = 4 kind=1
GLOBAL STR kana = "ｶﾞｷﾞ ab" kind=2
GLOBAL REAL conv = 0 kind=2
)";

// arr goes [1,2,3], then [1,2,3,0,0] after resize+=2, [1,0,2,3,0] after insert_at=1 and
// [0,2,3,0,0] after delete_at=0. num is written to out[0] as "-12" and then becomes 31 from
// "0x1F". k is set to 0 and the reset brings it back to 4. conv holds 12.5, so searching it for 12
// stores -1. The search from start=9, past arr's five elements, stores 9.
constexpr const char* kMain = R"(*SYSTEM_START
arr[0] = 1
arr[1] = 2
arr[2] = 3
k = 0
VAR_EDIT num dest=out[0] convert=1
VAR_EDIT re dest=out[1] convert=1
out[2] = "0x1F"
VAR_EDIT out[2] dest=num convert=1
out[3] = "12.5"
VAR_EDIT out[3] dest=conv convert=1
VAR_EDIT s dest=out[4] substring=1 start=2 length=2
VAR_EDIT s dest=out[5] delete_range=1 start=2 length=2
VAR_EDIT kana dest=out[6] to_full=1
VAR_EDIT out[6] dest=out[7] to_half=1
VAR_EDIT kana dest=out[8] upper_ascii=1
VAR_EDIT out[6] dest=out[9] upper=1
VAR_EDIT out[9] dest=out[10] lower_ascii=1
VAR_EDIT out[9] dest=out[11] lower=1
VAR_EDIT arr resize+=2
VAR_EDIT arr insert_at=1
VAR_EDIT arr delete_at=0
VAR_EDIT reset=1 int_kind1=1
VAR_QUERY s result=q[0] type=1
VAR_QUERY s result=q[1] char_class=1
VAR_QUERY arr result=q[2] dimensions=1
VAR_QUERY arr result=q[3] size0=1
VAR_QUERY arr result=q[4] size1=1
VAR_QUERY s result=q[5] length=1
VAR_QUERY arr result=q[6] search=1 int_value=3
VAR_QUERY out result=q[7] search=1 text_value="-12"
VAR_QUERY conv result=q[8] search=1 real_value=12
VAR_QUERY arr result=q[9] search=1 int_value=3 start=9
QUIT
)";

using MathTextGame = EngineFixture;

TEST_F(MathTextGame, EveryEditAndQueryModeDumpsTheExpectedVariables) {
  // Builds the game from the text project and its main script, then writes it into the fixture's
  // game directory.
  build::BuildResult built = build::build_game({kProject, {{"main.mrs", kMain}}});
  ASSERT_TRUE(built.ok()) << built.error_text();
  std::string error;
  ASSERT_TRUE(build::write_game(*built.game, game_, error)) << error;
  // Runs the game headless and dumps its variables as JSON.
  DumpedRun run = run_and_dump(20);
  EXPECT_EQ(run.status, Engine::kExitNormal);
  // gtest evaluates the streamed message only when the expectation fails, so front() is reached
  // only when messages is non-empty.
  EXPECT_TRUE(run.messages.empty()) << run.messages.front().text;
  const std::string& json = run.json;
  const char* expected[] = {
      R"("number":1000,"type":"integer","dimensions":[],"values":[31])",
      R"("number":1003,"type":"text","dimensions":[12],"values":["-12","0.250000","0x1F","12.5",)"
      R"("いう","あえお","カ゛キ゛　ａｂ","ｶﾞｷﾞ ab","ｶﾞｷﾞ AB","カ゛キ゛　ＡＢ","カ゛キ゛　ＡＢ",)"
      R"("カ゛キ゛　ａｂ"])",
      R"("number":1004,"type":"integer","dimensions":[5],"values":[0,2,3,0,0])",
      R"("number":1005,"type":"integer","dimensions":[10],"values":[3,2,1,5,0,5,2,0,-1,9])",
      R"("number":1006,"type":"integer","dimensions":[],"values":[4])",
      R"("number":1008,"type":"real","dimensions":[],"values":[12.5])",
  };
  // Each entry is a fragment of one variable's JSON and is searched anywhere in the dump, so the
  // order of variables in the dump does not matter.
  for (const char* e : expected) EXPECT_NE(json.find(e), std::string::npos) << e << "\n" << json;
}

}  // namespace
}  // namespace mireta::testing
