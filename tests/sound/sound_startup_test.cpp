// Start-up with a sound output that cannot be opened, by the game's sound
// mode: a game that requires sound does not start; one that only uses it
// when available goes on without it; one without sound never asks for it.
#include "engine/engine_fixture.h"
#include "platform/encoding.h"
#include "sound/sound_texts.h"
#include "vm/interpreter.h"

namespace mireta::testing {
namespace {

using platform::AudioOpenFailure;

class SoundStartup : public EngineFixture {};

TEST_F(SoundStartup, RequiredSoundEndsStartUpWhenNoOutputOpens) {
  struct Case {
    const char* what;
    std::uint32_t mode;
    AudioOpenFailure why;
    std::string_view text;  // empty: no box
    bool starts;
  };
  const Case cases[] = {
      {"required, no driver", 2, AudioOpenFailure::kNoDriver, sound::texts::kNoDriver, false},
      {"required, device busy", 2, AudioOpenFailure::kDeviceBusy, sound::texts::kDeviceBusy, false},
      {"required, no reason known", 2, AudioOpenFailure::kNone, {}, false},
      {"when available, no driver", 1, AudioOpenFailure::kNoDriver, sound::texts::kNoDriver, true},
      {"off", 0, AudioOpenFailure::kNoDriver, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qbn_writer::MinimalGameOptions o;
    o.config.sound_mode = c.mode;
    write_game(o);
    auto platform = make_platform();
    platform->fail_audio(c.why);
    Engine engine(*platform, options(3));
    const int status = engine.run();
    EXPECT_EQ(status, c.starts ? Engine::kExitNormal : Engine::kExitFatal);
    EXPECT_EQ(engine.frame_counter_a() > 0, c.starts) << "the scripts ran";
    EXPECT_EQ(platform->audio_opens, c.mode != 0 ? 1 : 0);
    const auto& shown = sinks_.back()->shown;
    if (c.text.empty()) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, platform::cp932_to_utf8(sound::texts::kInitCaption));
    EXPECT_EQ(shown[0].text, platform::cp932_to_utf8(c.text));
    EXPECT_EQ(shown[0].number, 0u) << "a plain box, not a numbered message";
  }
}

// The player's --no-sound: no output is asked for, not even by a game that
// requires sound, and the game plays on with its channels.
TEST_F(SoundStartup, NoSoundOpensNoOutputAndTheGamePlaysOn) {
  for (std::uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    qbn_writer::MinimalGameOptions o;
    o.config.sound_mode = mode;
    write_game(o);
    auto platform = make_platform();
    platform->fail_audio(AudioOpenFailure::kNoDriver);
    EngineOptions options = this->options(3);
    options.player_settings = {{"no-sound", "yes"}};
    Engine engine(*platform, options);
    EXPECT_EQ(engine.run(), Engine::kExitNormal);
    EXPECT_EQ(platform->audio_opens, 0);
    EXPECT_TRUE(sinks_.back()->shown.empty());
    ASSERT_NE(engine.interpreter(), nullptr);
    EXPECT_TRUE(engine.interpreter()->facts().sound_on);
  }
}

}  // namespace
}  // namespace mireta::testing
