// WAV files holding GSM 6.10 (tag 0x31) or MPEG audio (tag 0x55) frames,
// written with FFmpeg's encoders, are converted to PCM on load; damaged
// frame data still loads or fails with its box, never crashes.
#include <gtest/gtest.h>

#include "movie_fixtures.h"
#include "sound_fixtures.h"
#include "sound_rig.h"

namespace mireta::sound::testing {
namespace {

// Each case holds the encoder that writes the frames, the WAV format tag, the sample rate, the
// block align and the fmt chunk size to write.
struct CompressedCase {
  const char* encoder;
  std::uint16_t tag;
  std::uint32_t rate;
  std::uint16_t block_align;
  std::uint32_t fmt_size;
};

const CompressedCase kCases[] = {
    {"libgsm_ms", 0x31, 8000, 65, 20},
    {"libmp3lame", 0x55, 22050, 1, 30},
};

// The WAV is mono with a bits field of 0, and the encoded frames are its data chunk.
std::vector<std::uint8_t> wav_of(const CompressedCase& c, std::vector<std::uint8_t> data) {
  fixtures::WavSpec spec;
  spec.tag = c.tag;
  spec.channels = 1;
  spec.rate = c.rate;
  spec.bits = 0;
  spec.block_align = c.block_align;
  spec.fmt_size = c.fmt_size;
  spec.data = std::move(data);
  return fixtures::wav_bytes(spec);
}

TEST(CompressedWav, GsmAndMpegAudioAreConvertedOnLoad) {
  for (const CompressedCase& c : kCases) {
    // GTEST_SKIP ends the whole test, so without the first encoder the second case is skipped too.
    if (!movie_fixtures::has_encoder(c.encoder))
      GTEST_SKIP() << "this FFmpeg has no " << c.encoder << " encoder to write the fixture";
    const std::vector<std::uint8_t> frames =
        movie_fixtures::encoded_tone(c.encoder, c.rate, 1000, 440);
    ASSERT_FALSE(frames.empty()) << c.encoder;
    SoundRig rig;
    rig.add_file("tone.wav", wav_of(c, frames));
    SoundRecord& r = rig.loaded("tone.wav");
    ASSERT_EQ(rig.state(r), ChannelState::kLoaded) << c.encoder;
    EXPECT_EQ(r.decoded_kind, DecodedKind::kConvertedWav);
    EXPECT_EQ(r.pcm.bits, 16);
    EXPECT_EQ(r.pcm.rate, static_cast<std::int32_t>(c.rate));
    // One second, give or take the codec's frame padding.
    EXPECT_NEAR(static_cast<double>(r.length), 1000.0, 120.0) << c.encoder;
    ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0));
    int loudest = 0;
    // Ten 50 ms passes each take the peak level under the system's lock. A 440 Hz tone must reach
    // above 1000 at some point.
    for (int i = 0; i < 10; ++i) {
      rig.step(50);
      auto hold = rig.system().lock();
      loudest = std::max(loudest, std::abs(rig.system().level(r, 0)));
    }
    EXPECT_GT(loudest, 1000) << c.encoder << ": the tone is heard";
    EXPECT_TRUE(rig.sink().shown.empty());
  }
}

// Each encoder's 300 ms of frames is damaged four ways: cut to a third, every 7th byte from 3
// XORed with 0xA5, all 0xFF, and empty. Each variant must either load or show exactly one box.
TEST(CompressedWav, DamagedFramesLoadOrFailWithTheirBox) {
  for (const CompressedCase& c : kCases) {
    if (!movie_fixtures::has_encoder(c.encoder))
      GTEST_SKIP() << "this FFmpeg has no " << c.encoder << " encoder to write the fixture";
    std::vector<std::uint8_t> frames = movie_fixtures::encoded_tone(c.encoder, c.rate, 300, 440);
    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.emplace_back(frames.begin(),
                         frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 3));
    std::vector<std::uint8_t> flipped = frames;
    for (std::size_t i = 3; i < flipped.size(); i += 7) flipped[i] ^= 0xA5;
    damaged.push_back(flipped);
    damaged.push_back(std::vector<std::uint8_t>(frames.size(), 0xFF));
    damaged.push_back({});
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      SoundRig rig;
      rig.add_file("bad.wav", wav_of(c, damaged[i]));
      SoundRecord& r = rig.loaded_or_not("bad.wav", SoundFormat::kWav);
      // A damaged image that still loads needs no box check.
      if (rig.state(r) == ChannelState::kLoaded) continue;
      ASSERT_EQ(rig.sink().shown.size(), 1u) << c.encoder << " case " << i;
    }
  }
}

}  // namespace
}  // namespace mireta::sound::testing
