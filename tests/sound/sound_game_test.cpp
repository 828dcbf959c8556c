// SOUND_SET, SOUND_GET and SOUND_DELETE in games built from the text form,
// run headless on the fixed-step clock (the mixer plays into nothing).
#include "base/message_numbers.h"
#include "commands/sound_commands.h"
#include "layers/layer_game.h"
#include "sound/sound_system.h"
#include "sound_fixtures.h"
#include "vm/interpreter.h"

namespace mireta::testing {
namespace {

// Every n element starts at -7 and every s element at "x", so a read that stores 0 or an empty
// string can be told apart from a variable the script never touched.
constexpr const char* kVars = "GLOBAL INT n[24] = -7\nGLOBAL STR s[4] = \"x\"\n";

class SoundGame : public LayerGame {
 protected:
  // LayerGame's own set-up runs first, so the files are added to a ready game; the readbacks below
  // give tone.wav length 10000, rate 8000 and one channel, matching the first three constant_wav
  // arguments, and its level 6000 matches the fourth.
  void SetUp() override {
    LayerGame::SetUp();
    add_file("tone.wav", sound::fixtures::constant_wav(10000, 8000, 1, 6000));
    add_file("blip.wav", sound::fixtures::constant_wav(200, 8000, 2, 3000));
    add_file("song.ogg", sound::fixtures::ogg_sine(1500, 2, 22050, 440));
  }
  // Puts the lines under the start label, then adds WAIT 1 so the last command gets one more frame
  // before QUIT; the variable declarations go ahead of any extra project settings a test passes.
  Result play(const std::string& lines, const std::string& project = "") {
    return run("*SYSTEM_START\n" + lines + "\nWAIT 1\nQUIT\n", kVars + project, 400);
  }
};

// Sets every keyword once, waits a frame, then reads each back into its own slot; when one
// SOUND_GET names several keywords, the value stored is that of the first one named (rate 8000 for
// n[16], loaded 1 for n[17]).
TEST_F(SoundGame, EveryKeywordIsReadBack) {
  Result r = play(
      R"(SOUND_SET "bgm" file="tone" volume=200 pan=100 frequency=300 start=500 loop_start=1000 end=5000 loops=3 sync=1
WAIT 1
SOUND_GET "bgm" result=n[0] loaded=1
SOUND_GET "bgm" result=n[1] volume=1
SOUND_GET "bgm" result=n[2] pan=1
SOUND_GET "bgm" result=n[3] frequency=1
SOUND_GET "bgm" result=n[4] start=1
SOUND_GET "bgm" result=n[5] loop_start=1
SOUND_GET "bgm" result=n[6] end=1
SOUND_GET "bgm" result=n[7] loops=1
SOUND_GET "bgm" result=n[8] format=1
SOUND_GET "bgm" result=n[9] length=1
SOUND_GET "bgm" result=n[10] channels=1
SOUND_GET "bgm" result=n[11] bits=1
SOUND_GET "bgm" result=n[12] rate=1
SOUND_GET "bgm" result=n[13] decoded=1
SOUND_GET "bgm" result=n[14] playing=1
SOUND_GET "bgm" result=s[0] file=1
SOUND_SET "bgm" enabled=0
WAIT 1
SOUND_GET "bgm" result=n[15] enabled=1
SOUND_GET "bgm" result=n[16] rate=1 bits=1 length=1
SOUND_GET "bgm" result=n[17] loaded=1 volume=1
SOUND_SET "music" file="song"
SOUND_GET "music" result=n[18] format=1
SOUND_GET "music" result=n[19] decoded=1
SOUND_GET "music" result=n[20] rate=1
SOUND_GET "music" result=n[21] position=1)");
  ASSERT_EQ(r.status, 0) << r.message();
  // Format reads 2 for the WAV and 1 for the Ogg, and decoded reads 0 and 1; playing stays 0
  // because play is never set, and enabled reads 0 after it was cleared.
  const std::int64_t expected[] = {1,  200,  100, 300, 500, 1000, 5000, 3, 2, 10000, 1,
                                   16, 8000, 0,   0,   0,   8000, 1,    1, 1, 22050, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
  // The name comes back quoted and with its extension, though the script gave it without one.
  EXPECT_EQ(r.text(1001, 0), "\"tone.wav\"");
}

TEST_F(SoundGame, FadesAndStopsSeenFrameByFrame) {
  // A fade of 1000 ms with play=1 takes the volume up to 256; the expected values put one WAIT
  // near 16.7 ms, so 30 waits land near half (128) and 70 waits near 1170 ms of position.
  Result r = play(R"(SOUND_SET "bgm" file="tone" play=1 fade=1000
SOUND_GET "bgm" result=n[0] playing=1
WAIT 30
SOUND_GET "bgm" result=n[1] volume=1
WAIT 40
SOUND_GET "bgm" result=n[2] volume=1
SOUND_GET "bgm" result=n[3] position=1
SOUND_SET "bgm" play=0 fade=0
WAIT 2
SOUND_GET "bgm" result=n[4] playing=1
SOUND_GET "bgm" result=s[0] file=1
SOUND_SET "bgm" play=1
SOUND_GET "bgm" result=n[5] position=1
SOUND_SET "bgm" play=1 volume=100 fade=100
WAIT 12
SOUND_GET "bgm" result=n[6] volume=1)");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_EQ(r.n(0), 1);
  EXPECT_NEAR(r.n(1), 128, 12) << "half way through the fade";
  EXPECT_EQ(r.n(2), 256);
  EXPECT_NEAR(r.n(3), 1170, 60);
  EXPECT_EQ(r.n(4), 0) << "stopped";
  EXPECT_EQ(r.text(1001, 0), "\"tone.wav\"") << "the name is kept";
  EXPECT_EQ(r.n(5), 0) << "a play after a stop starts from the beginning";
  // Twelve waits, about 200 ms, outlast the 100 ms fade, so the target volume of 100 must be
  // reached exactly.
  EXPECT_EQ(r.n(6), 100) << "volume with play sets the fade's target";
}

// Both runs step the same fixed clock, so positions and counts must match exactly; blip's two
// plays of 200 ms end well inside 75 waits.
TEST_F(SoundGame, TheSameRunGivesTheSamePositions) {
  const std::string script = R"(SOUND_SET "a" file="tone" play=1 fade=300 loop_start=200 end=900
SOUND_SET "b" file="blip" play=1 loops=2
WAIT 75
SOUND_GET "a" result=n[0] position=1
SOUND_GET "a" result=n[1] plays_done=1
SOUND_GET "b" result=n[2] playing=1)";
  Result first = play(script);
  Result second = play(script);
  ASSERT_EQ(first.status, 0) << first.message();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(first.n(i), second.n(i)) << i;
  EXPECT_EQ(first.n(1), 1);
  EXPECT_EQ(first.n(2), 0) << "two plays of 0.2 s are over";
}

TEST_F(SoundGame, GroupsAndDeletion) {
  // A name ending in a slash is a group; it can be made with only a volume, and pause=1 set on it
  // reads back as paused=1.
  Result r = play(R"(SOUND_SET "se/" volume=128
SOUND_SET "se/a" file="blip" play=1
SOUND_SET "se/b" file="tone" play=1
SOUND_SET "se/" pause=1
SOUND_GET "se/" result=n[0] paused=1
SOUND_GET "se/b" result=n[1] playing=1
SOUND_SET "b" file="tone"
SOUND_DELETE "b"
SOUND_GET "b" result=n[2] loaded=1
SOUND_DELETE "se/"
SOUND_GET "se/" result=n[3] volume=1
SOUND_DELETE "nothing"
SOUND_SET "never" volume=3
SOUND_GET "never" result=n[4] volume=1)");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_EQ(r.n(0), 1);
  EXPECT_EQ(r.n(1), 1) << "a paused channel still counts as playing";
  EXPECT_EQ(r.n(2), 0) << "gone: the variable is reset";
  EXPECT_EQ(r.n(3), 0);
  EXPECT_EQ(r.n(4), 0) << "a leaf without a file is not created";
}

struct ErrorCase {
  const char* lines;
  std::uint32_t message;
};

// Each listed script error ends the run with status 3 and the given message number.
TEST_F(SoundGame, ScriptSideErrors) {
  const ErrorCase cases[] = {
      {"SOUND_SET \"grp/\" file=\"tone\"", msg::kSoundGroupWithFile},
      {"SOUND_SET \"bgm\" file=\"tone\"\nSOUND_GET \"bgm\" result=s[0] position=1",
       msg::kWrongValueType},
  };
  for (const ErrorCase& c : cases) {
    Result r = play(c.lines);
    EXPECT_EQ(r.status, 3) << c.lines;
    EXPECT_EQ(r.message(), c.message) << c.lines;
  }
  // The assignment after the failed load still runs, which shows the script went on.
  Result missing = play("SOUND_SET \"bgm\" file=\"nowhere\" play=1\nn[0] = 5");
  EXPECT_EQ(missing.status, 0) << "a missing file ends the command quietly";
  EXPECT_EQ(missing.n(0), 5);
}

// With sound = 0 in the project, SOUND_GET still writes: it stores 0 or an empty string over the
// starting values, also for the S0 and :ROOT names.
TEST_F(SoundGame, SoundOffDoesNothingAndGetResets) {
  Result r = play(R"(SOUND_SET "bgm" file="tone" play=1
SOUND_GET "bgm" result=n[0] loaded=1
SOUND_GET "S0" result=s[0] file=1
SOUND_GET ":ROOT" result=n[1] playing=1
n[2] = $4)",
                  "sound = 0\n");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_EQ(r.n(0), 0);
  EXPECT_EQ(r.text(1001, 0), "\"\"");
  EXPECT_EQ(r.n(1), 0);
  EXPECT_EQ(r.n(2), 0) << "system variable 4: sound is off";
}

// With sound on, :ROOT is playing at volume 2 with a level of 0, and $4 reads 1.
TEST_F(SoundGame, KeepAliveChannelLoopsSilenceWhenSoundIsOn) {
  Result r = play(R"(WAIT 40
SOUND_GET ":ROOT" result=n[0] playing=1
SOUND_GET ":ROOT" result=n[1] volume=1
SOUND_GET ":ROOT" result=n[2] level1=1
n[3] = $4)");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_EQ(r.n(0), 1);
  EXPECT_EQ(r.n(1), 2);
  EXPECT_EQ(r.n(2), 0);
  EXPECT_EQ(r.n(3), 1);
}

// No desktop; the main window loses the focus on the fifth pass over the
// events and gets it back on the thirtieth, or the program is closed then.
class AwayVideo final : public platform::Video {
 public:
  explicit AwayVideo(bool comes_back) : comes_back_(comes_back) {}
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override {
    using Kind = platform::InputEvent::Kind;
    ++pumps_;
    if (pumps_ == 5 && handler_) handler_({Kind::kFocus, 0, false});
    if (pumps_ == 30) {
      if (!comes_back_) return false;
      if (handler_) handler_({Kind::kFocus, 0, true});
    }
    return !closing_;
  }
  void post_close_request(int window) override {
    // Only a close request for window 0 makes later passes return false.
    if (window == 0) closing_ = true;
  }
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  void set_input_handler(platform::InputHandler handler) override { handler_ = std::move(handler); }

 private:
  const bool comes_back_;
  int pumps_ = 0;
  bool closing_ = false;
  platform::InputHandler handler_;
};

// Scripts that do not run in the background wait while the window is away,
// and the sound waits with them: held while away, playing again once back.
TEST_F(SoundGame, SoundWaitsWithTheScriptsForTheWindow) {
  for (const bool comes_back : {false, true}) {
    SCOPED_TRACE(comes_back ? "comes back" : "closed while away");
    // A new AwayVideo for each round, because its pass count and closing flag are never reset.
    video = std::make_unique<AwayVideo>(comes_back);
    bool muted = false;
    Result r = run(R"(*SYSTEM_START
ENGINE_SET run_inactive=0
SOUND_SET "bgm" file="tone" play=1
WAIT 40
SOUND_GET "bgm" result=n[0] level1=1
QUIT
)",
                   kVars, 400, [&muted](Engine& engine) {
                     auto* s = engine.interpreter()->services().find<commands::SoundServices>();
                     muted = s != nullptr && s->system != nullptr && s->system->muted();
                   });
    ASSERT_EQ(r.status, 0) << r.message();
    EXPECT_EQ(muted, !comes_back);
    if (comes_back) {
      // 6000 is the level tone.wav was built with, so a full level shows the sound playing again
      // after the focus returns.
      EXPECT_EQ(r.n(0), 6000) << "playing again";
    }
  }
}

TEST_F(SoundGame, OverfullRingWarnsOnceAndLosesNothing) {
  // The loop queues 1100 requests with no wait between them and overfills the request ring; the
  // run must warn once with kSoundRingFull and still apply the final pan=9.
  Result r = play(R"(SOUND_SET "bgm" file="tone"
LOOP 1100
  SOUND_SET "bgm" pan=7
LOOP_END
SOUND_SET "bgm" pan=9
WAIT 1
SOUND_GET "bgm" result=n[0] pan=1)");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].number, msg::kSoundRingFull);
  EXPECT_EQ(r.n(0), 9);
}

}  // namespace
}  // namespace mireta::testing
