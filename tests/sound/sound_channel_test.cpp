// The channel state machine on the fake clock: loads, plays with fades,
// stops, loops and play limits, groups, pauses, the request ring and the
// failures the sound thread reports.
#include <gtest/gtest.h>

#include <cmath>

#include "base/message_numbers.h"
#include "sound/ogg_stream.h"
#include "sound_fixtures.h"
#include "sound_rig.h"

namespace mireta::sound::testing {
namespace {

constexpr std::int16_t kLevel = 8000;

class Channels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both files are mono, 8000 Hz, at the constant level kLevel, and the first argument is the
    // length in ms: the load test reads tone.wav as 10000 ms, and the reload test reads short.wav
    // as 300 ms.
    rig.add_file("tone.wav", fixtures::constant_wav(10000, 8000, 1, kLevel));
    rig.add_file("short.wav", fixtures::constant_wav(300, 8000, 1, kLevel));
  }
  SoundRig rig;
};

// bytes_per_second comes from 8000 Hz × 1 channel × 2 bytes = 16000, and end_position starts at
// the whole length.
TEST_F(Channels, LoadGivesTheFormatLengthAndEnd) {
  SoundRecord& r = rig.loaded("tone.wav");
  EXPECT_EQ(rig.state(r), ChannelState::kLoaded);
  EXPECT_EQ(r.length, 10000);
  EXPECT_EQ(r.end_position, 10000);
  EXPECT_EQ(r.bytes_per_second, 16000);
  EXPECT_NE(r.buffer, nullptr);
}

// A 1000 ms fade-in is about half done after 500 ms, at 128 of the full 256. After 1020 ms in all,
// the fade has run out and the state has moved on to kPlaying.
TEST_F(Channels, PlayFadesInFromSilenceToTheTarget) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 1000));
  EXPECT_EQ(rig.state(r), ChannelState::kFading);
  rig.step(500);
  EXPECT_NEAR(r.volume, 128, 2);
  EXPECT_EQ(rig.state(r), ChannelState::kFading);
  rig.step(520);
  EXPECT_EQ(r.volume, 256);
  EXPECT_EQ(rig.state(r), ChannelState::kPlaying);
}

// A fade of 0 must not overflow the per-ms step. A stop with fade 0 releases the buffer but keeps
// the name, so a later play from kIdle reloads the file and starts at 0.
TEST_F(Channels, FadeTimeZeroReachesTheTargetWithoutOverflow) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  EXPECT_EQ(r.volume, 256) << "heard from the request's pass on";
  rig.step(40);  // 2^28 per ms x 40 ms passes 32 bits
  EXPECT_EQ(r.volume, 256);
  EXPECT_EQ(rig.state(r), ChannelState::kPlaying);
  ASSERT_TRUE(rig.request(r, SoundOp::kStop, 0));
  rig.step(20);
  EXPECT_EQ(rig.state(r), ChannelState::kIdle) << "a stop with fade 0 ends on the next pass";
  EXPECT_EQ(r.name, "tone.wav") << "the name is kept";
  EXPECT_EQ(r.buffer, nullptr);
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  EXPECT_EQ(rig.state(r), ChannelState::kPlaying) << "a later play reloads the file";
  EXPECT_EQ(rig.position_ms(r), 0);
}

// A play request during a fade-out does not resume the fading play: it starts again near position
// 0 and fades in from a low volume.
TEST_F(Channels, PlayDuringFadeOutRestartsFromTheBeginning) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.step(2000);
  EXPECT_GE(rig.position_ms(r), 1900);
  ASSERT_TRUE(rig.request(r, SoundOp::kStop, 1000));
  rig.step(200);
  EXPECT_EQ(rig.state(r), ChannelState::kStopping);
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 500));
  EXPECT_EQ(rig.state(r), ChannelState::kFading);
  EXPECT_LE(rig.position_ms(r), 20);
  rig.step(100);
  EXPECT_GT(r.volume, 0);
  EXPECT_LT(r.volume, 256) << "a fresh fade-in";
}

// limit is sent both as the kLoops request and as play_limit; idle_after_ms is the time after
// which the channel must be idle.
struct LimitCase {
  std::int32_t limit;
  std::uint32_t idle_after_ms;  // 0: still playing after 2 s
};

// short.wav lasts 300 ms. Limit 1 is idle by 400 ms. Limit 2 has one play done at 400 ms and is
// idle by 700 ms. Limit 0 never stops, so 2000 ms gives at least 5 plays (2000 / 300 ≈ 6.6).
TEST_F(Channels, PlayLimitEndsThePlayAfterThatManyPlays) {
  for (const LimitCase c : {LimitCase{1, 400}, LimitCase{2, 700}, LimitCase{0, 0}}) {
    SoundRecord& r = rig.loaded("short.wav");
    ASSERT_TRUE(rig.request(r, SoundOp::kLoops, c.limit));
    r.play_limit = c.limit;
    ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
    if (c.limit == 2) {
      rig.step(400);
      EXPECT_EQ(r.plays_done, 1);
      EXPECT_NE(rig.state(r), ChannelState::kIdle);
      rig.step(300);
    } else {
      rig.step(c.idle_after_ms != 0 ? c.idle_after_ms : 2000);
    }
    // Once the channel has gone idle, plays_done reads 0 again.
    if (c.idle_after_ms != 0) {
      EXPECT_EQ(rig.state(r), ChannelState::kIdle) << c.limit;
      EXPECT_EQ(r.plays_done, 0) << c.limit;
    } else {
      EXPECT_EQ(rig.state(r), ChannelState::kPlaying);
      EXPECT_GE(r.plays_done, 5);
    }
  }
}

// Plays run from 0 to the end position of 5000 ms, and later plays start at the loop start. At
// 4900 + 600 = 5500 ms the second play is 500 ms past 1000, so it sits at 1500. Another 4000 ms
// reaches 5500 on the same count, which gives 1500 again and two plays done.
TEST_F(Channels, LoopPointsMakeLaterPlaysRunBetweenThem) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kLoopStart, 1000));
  ASSERT_TRUE(rig.request(r, SoundOp::kEndPosition, 5000));
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.step(4900);
  EXPECT_NEAR(rig.position_ms(r), 4900, 40);
  rig.step(600);
  EXPECT_NEAR(rig.position_ms(r), 1500, 40) << "the second play starts at the loop start";
  rig.step(4000);
  EXPECT_NEAR(rig.position_ms(r), 1500, 40) << "and runs to 5 s again";
  EXPECT_EQ(r.plays_done, 2);
  EXPECT_EQ(rig.system().level(r, 0), kLevel) << "the loop plays the file's samples";
}

// An end past the 10000 ms length is held to the length. A start or loop start at or past the end
// is brought back to 0. A negative start is kept and plays as silence first: -500 + 700 ms of
// steps = position 200.
TEST_F(Channels, PositionsOutsideTheSoundAreBroughtIn) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kEndPosition, 20000));
  EXPECT_EQ(r.end_position, 10000);
  ASSERT_TRUE(rig.request(r, SoundOp::kStartPosition, 10000));
  EXPECT_EQ(r.start_position, 0);
  ASSERT_TRUE(rig.request(r, SoundOp::kLoopStart, 12000));
  EXPECT_EQ(r.loop_start, 0);
  ASSERT_TRUE(rig.request(r, SoundOp::kStartPosition, -500));
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  EXPECT_EQ(rig.position_ms(r), -500);
  rig.step(200);
  EXPECT_EQ(rig.system().level(r, 0), 0) << "half a second of silence first";
  rig.step(500);
  EXPECT_EQ(rig.system().level(r, 0), kLevel);
  EXPECT_NEAR(rig.position_ms(r), 200, 40);
}

// With an end of 0, the play makes only silence and must not loop without limit or report an error
// box.
TEST_F(Channels, EndAtZeroDoesNotSpinAndPlaysSilence) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kEndPosition, 0));
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.step(1500);
  EXPECT_EQ(rig.system().level(r, 0), 0);
  EXPECT_EQ(rig.sink().shown.size(), 0u);
}

// The group is a channel with no file, and a belongs to it. loud() renders 64 frames and returns
// the peak magnitude, so full volume gives kLevel / 32768.
TEST_F(Channels, DisabledGroupSilencesWithoutStoppingAndRestores) {
  SoundRecord& group = rig.channel(nullptr, true);
  SoundRecord& a = rig.loaded("tone.wav", SoundFormat::kWav, &group);
  ASSERT_TRUE(rig.request(a, SoundOp::kPlay, 0));
  rig.step(100);
  auto loud = [this] {
    const std::vector<float>& out = rig.device().render(64);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    return peak;
  };
  EXPECT_NEAR(loud(), kLevel / 32768.0f, 1e-4);
  // The enabled flag is changed directly and then followed by a volume request on the group;
  // output is checked only after that request.
  group.enabled = 0;
  ASSERT_TRUE(rig.request(group, SoundOp::kVolume, group.volume));
  EXPECT_EQ(loud(), 0.0f);
  EXPECT_EQ(rig.state(a), ChannelState::kPlaying);
  group.enabled = 1;
  ASSERT_TRUE(rig.request(group, SoundOp::kVolume, 128));
  // Group volume 128 is -1204 hundredths, a gain of 10^(-1204/2000) = 10^-0.602 ≈ 0.25.
  EXPECT_NEAR(loud(), kLevel / 32768.0f * std::pow(10.0f, -0.602f), 1e-4);
}

// A paused group suspends its child: suspended_at is set, the buffer is released and the position
// stands still. A resume on the child alone does not lift it; resuming the group brings back both
// the position and the play.
TEST_F(Channels, PausedGroupSuspendsEveryDescendantUntilItResumes) {
  SoundRecord& group = rig.channel(nullptr, true);
  SoundRecord& a = rig.loaded("tone.wav", SoundFormat::kWav, &group);
  ASSERT_TRUE(rig.request(a, SoundOp::kPlay, 0));
  rig.step(1000);
  ASSERT_TRUE(rig.request(group, SoundOp::kPause, 1));
  const std::int64_t at = rig.position_ms(a);
  EXPECT_NE(a.suspended_at, 0u);
  EXPECT_EQ(a.buffer, nullptr);
  rig.step(500);
  EXPECT_EQ(rig.position_ms(a), at);
  ASSERT_TRUE(rig.request(a, SoundOp::kPause, 0));
  EXPECT_NE(a.suspended_at, 0u) << "its group is still paused";
  ASSERT_TRUE(rig.request(group, SoundOp::kPause, 0));
  EXPECT_EQ(a.suspended_at, 0u);
  EXPECT_NEAR(rig.position_ms(a), at, 2) << "resumes where it was";
  rig.step(200);
  EXPECT_NEAR(rig.position_ms(a), at + 200, 30);
  EXPECT_EQ(rig.state(a), ChannelState::kPlaying);
}

// A spell away from the window, then back: whether the channels are held
// (no buffer, position and fade standing still) and that they go on from
// where they were once back.
TEST(InactiveWindow, ChannelsAreHeldWhileAwayAndGoOnWhenBack) {
  // what labels the case; away and back are the window activities set in turn; held says whether
  // the channel must stand still while away.
  struct Case {
    const char* what;
    WindowActivity away;
    bool held;
    WindowActivity back;
  };
  const Case cases[] = {
      {"inactive, not running in the background",
       {false, false, false},
       true,
       {true, false, false}},
      {"scripts paused for the window", {false, false, true}, true, {true, false, false}},
      {"inactive, running in the background", {false, true, false}, false, {true, true, false}},
      {"back with the background setting turned on",
       {false, false, false},
       true,
       {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundRig rig;
    rig.add_file("tone.wav", fixtures::constant_wav(10000, 8000, 1, kLevel));
    SoundRecord& r = rig.loaded("tone.wav");
    // The 2000 ms fade is still running when the window goes away 500 ms in, so the test can check
    // that the volume stands still while held and rises again afterwards.
    ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 2000));
    rig.step(500);
    rig.system().set_activity(c.away);
    // One 20 ms pass lets the activity change take effect before the position and volume are read.
    rig.step(20);
    const std::int64_t at = rig.position_ms(r);
    const std::int32_t volume = r.volume;
    rig.step(1000);
    EXPECT_EQ(rig.system().muted(), c.held);
    EXPECT_EQ(r.suspended_at != 0, c.held);
    EXPECT_EQ(r.buffer == nullptr, c.held);
    if (c.held) {
      EXPECT_EQ(rig.position_ms(r), at);
      EXPECT_EQ(r.volume, volume) << "the fade waits";
    } else {
      EXPECT_NEAR(rig.position_ms(r), at + 1000, 30);
    }
    rig.system().set_activity(c.back);
    rig.step(20);
    EXPECT_FALSE(rig.system().muted());
    EXPECT_EQ(r.suspended_at, 0u);
    ASSERT_NE(r.buffer, nullptr);
    const std::int64_t back_at = rig.position_ms(r);
    if (c.held) {
      EXPECT_NEAR(back_at, at, 30) << "goes on from where it was";
    }
    rig.step(400);
    EXPECT_NEAR(rig.position_ms(r), back_at + 400, 30);
    // Even when nothing was held, 500 + 20 + 1000 + 20 + 400 = 1940 ms is short of the 2000 ms
    // fade, so the fade is still under way.
    EXPECT_GT(r.volume, volume) << "the fade goes on";
    EXPECT_EQ(rig.state(r), ChannelState::kFading);
  }
}

// A channel's own pause outlasts the window's absence, and a request to
// resume it while away waits for the window.
TEST(InactiveWindow, OwnPausesAndResumesWhileAway) {
  // Both channels are paused by their own request before the window leaves. Only resumed gets a
  // resume while away; that resume waits until the window is back.
  SoundRig rig;
  rig.add_file("tone.wav", fixtures::constant_wav(10000, 8000, 1, kLevel));
  SoundRecord& paused = rig.loaded("tone.wav");
  SoundRecord& resumed = rig.loaded("tone.wav");
  for (SoundRecord* r : {&paused, &resumed}) ASSERT_TRUE(rig.request(*r, SoundOp::kPlay, 0));
  ASSERT_TRUE(rig.request(paused, SoundOp::kPause, 1));
  ASSERT_TRUE(rig.request(resumed, SoundOp::kPause, 1));
  rig.step(100);
  rig.system().set_activity({false, false, false});
  rig.step(20);
  ASSERT_TRUE(rig.request(resumed, SoundOp::kPause, 0));
  EXPECT_NE(resumed.suspended_at, 0u) << "still away";
  EXPECT_EQ(resumed.buffer, nullptr);
  rig.system().set_activity({true, false, false});
  rig.step(20);
  EXPECT_EQ(resumed.suspended_at, 0u);
  EXPECT_NE(resumed.buffer, nullptr);
  EXPECT_NE(paused.suspended_at, 0u) << "its own pause holds";
  EXPECT_EQ(paused.buffer, nullptr);
}

// A load on a playing channel releases the old sound and ends in kLoaded with the new file's
// length and name.
TEST_F(Channels, LoadOnAPlayingChannelReleasesItFirst) {
  SoundRecord& r = rig.loaded("tone.wav");
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.step(100);
  ASSERT_TRUE(rig.request(r, SoundOp::kLoad, 0, "short.wav"));
  EXPECT_EQ(rig.state(r), ChannelState::kLoaded);
  EXPECT_EQ(r.length, 300);
  EXPECT_EQ(r.name, "short.wav");
}

// The 1500 requests are queued without waiting, which is more than the ring holds. enqueue returns
// the last request's index, and waiting on it shows that every request ran in order: the final pan
// is 1499 % 512 = 475.
TEST_F(Channels, FullRingWaitsInsteadOfOverwriting) {
  SoundRecord& r = rig.loaded("tone.wav");
  std::optional<std::size_t> last;
  for (int i = 0; i < 1500; ++i) last = rig.system().enqueue(r, SoundOp::kPan, i % 512);
  ASSERT_TRUE(last);
  ASSERT_TRUE(rig.system().wait_done(*last));
  EXPECT_EQ(r.pan, 1499 % 512) << "no request was lost";
  ASSERT_EQ(rig.sink().shown.size(), 1u) << "one warning for the episode";
  EXPECT_EQ(rig.sink().shown[0].number, msg::kSoundRingFull);
  EXPECT_EQ(rig.quit().load(), 0) << "not fatal";
}

// Tag 7 with 8-bit samples and an 18-byte fmt is converted to 16-bit PCM on load. The 4000
// one-byte samples come out as 500 ms, and 0x80 plays at 32124.
TEST_F(Channels, MuLawIsConvertedToPcmOnLoad) {
  fixtures::WavSpec spec;
  spec.tag = 7;
  spec.bits = 8;
  spec.fmt_size = 18;
  spec.data.assign(4000, 0x80);  // mu-law 0x80: the largest positive level
  rig.add_file("law.wav", fixtures::wav_bytes(spec));
  SoundRecord& r = rig.loaded("law.wav");
  ASSERT_EQ(rig.state(r), ChannelState::kLoaded);
  EXPECT_EQ(r.decoded_kind, DecodedKind::kConvertedWav);
  EXPECT_EQ(r.pcm.bits, 16);
  EXPECT_EQ(r.length, 500);
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.step(100);
  EXPECT_EQ(rig.system().level(r, 0), 32124);
}

// what labels the case; the bytes are stored as "bad" unless empty; format is the channel's
// expected format; text is the start of the expected box text.
struct FailureCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  SoundFormat format;
  const char* text;
};

// The cases are a RIFF header cut short, WAV bytes given as Ogg, two Ogg streams joined, and a
// missing file. Each load fails with exactly one box, sets the quit flag to 1 and finishes the
// sound thread. A later request then returns false instead of waiting forever.
TEST_F(Channels, DamagedFilesStopTheThreadWithTheirBoxAndWaitsReturn) {
  // Two Ogg streams with different settings are appended into one image.
  std::vector<std::uint8_t> chained = fixtures::ogg_sine(200, 1, 22050, 440, 1);
  const std::vector<std::uint8_t> second = fixtures::ogg_sine(200, 2, 44100, 440, 2);
  chained.insert(chained.end(), second.begin(), second.end());
  const FailureCase cases[] = {
      {"not RIFF", {'R', 'I', 'F'}, SoundFormat::kWav, "エラー番号：10040"},
      {"not Ogg", fixtures::constant_wav(100, 8000, 1, 0), SoundFormat::kOgg, "エラー番号：1030"},
      {"chained Ogg", chained, SoundFormat::kOgg, "複数曲連結OGGには対応していません。"},
      {"missing", {}, SoundFormat::kWav, "エラー番号：1020"},
  };
  for (const FailureCase& c : cases) {
    SoundRig r;
    if (!c.bytes.empty()) r.add_file("bad", c.bytes);
    SoundRecord& ch = r.channel();
    ch.format = c.format;
    EXPECT_FALSE(r.request(ch, SoundOp::kLoad, 0, "bad")) << c.what;
    ASSERT_EQ(r.sink().shown.size(), 1u) << c.what;
    EXPECT_EQ(r.sink().shown[0].caption, "DEBUG Message") << c.what;
    // rfind(text, 0) == 0 checks that the box text starts with the expected text.
    EXPECT_EQ(r.sink().shown[0].text.rfind(c.text, 0), 0u)
        << c.what << ": " << r.sink().shown[0].text;
    EXPECT_EQ(r.quit().load(), 1) << c.what;
    EXPECT_TRUE(r.system().finished());
    EXPECT_FALSE(r.request(ch, SoundOp::kPlay, 0)) << "a later wait returns";
  }
}

// The refills go on from where the last one ended, with the decoder kept
// between them; what the mixer plays must be what one continuous decode gives.
TEST(OggChannel, RefillsAcrossReopenAndSeekMatchOneContinuousDecode) {
  // A 3000 ms stereo 48000 Hz Ogg is played for 2600 ms while the device records. The recording is
  // then compared with a separate OggStream decode of the same bytes.
  SoundRig rig;
  const std::vector<std::uint8_t> ogg = fixtures::ogg_sine(3000, 2, 48000, 330);
  rig.add_file("tone.ogg", ogg);
  SoundRecord& r = rig.loaded("tone.ogg", SoundFormat::kOgg);
  EXPECT_NEAR(r.length, 3000, 30);
  EXPECT_EQ(r.decoded_kind, DecodedKind::kOgg);
  ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
  rig.device().record(true);
  rig.step(2600);
  const std::vector<float>& played = rig.device().recording();

  OggStream stream;
  ASSERT_TRUE(stream.open(ogg));
  std::vector<std::int16_t> decoded;
  std::vector<std::uint8_t> chunk(4096);
  // The decoder yields little-endian 16-bit bytes, and each pair is put together into one sample.
  for (int got; (got = stream.read(chunk.data(), 4096)) > 0;)
    for (int i = 0; i + 1 < got; i += 2)
      decoded.push_back(static_cast<std::int16_t>(chunk[i] | chunk[i + 1] << 8));
  // From the request's pass on the gain is 1; the first pass is left out.
  constexpr std::size_t kFirst = 2 * 960;
  // kFirst skips 960 stereo frames, which are 1920 floats or 20 ms at 48000 Hz. At least one more
  // second must follow.
  ASSERT_GT(played.size(), kFirst + 2 * 48000);
  std::size_t compared = 0;
  for (std::size_t i = kFirst; i < played.size() && i < decoded.size(); ++i, ++compared)
    ASSERT_FLOAT_EQ(played[i], decoded[i] / 32768.0f) << "sample " << i;
  // More than two seconds of stereo samples must have matched: 2 × 48000 × 2 = 192000.
  EXPECT_GT(compared, 2u * 48000 * 2);
}

}  // namespace
}  // namespace mireta::sound::testing
