// The curves, the WAV reader and the mixer's arithmetic, without threads.
#include <gtest/gtest.h>

#include <cmath>

#include "base/byte_reader.h"
#include "sound/mixer.h"
#include "sound/sound_curves.h"
#include "sound/wav_reader.h"
#include "sound_fixtures.h"

namespace mireta::sound {
namespace {

using fixtures::WavSpec;

// Volume 256 is 0 hundredths, and each halving takes off 1204; 0 is -10000. Pan is centred on 256,
// with 0 and 512 at ∓10000; outside 0 to 512 it is centred. Rate 0 to 512 maps to 0.5× to 1.5× the
// file's rate: 44100 × 1.5 = 66150.
TEST(SoundCurves, VolumePanAndFrequencyFollowTheDecibelCurves) {
  struct Case {
    std::int32_t value, volume, pan;
  };
  const Case cases[] = {
      {256, 0, 0},     {128, -1204, -1204}, {64, -2408, -2408}, {0, -10000, -10000},
      {512, 0, 10000}, {384, 0, 1204},      {-1, -10000, 0},    {600, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.value >= 0 && c.value <= 256) {
      EXPECT_EQ(volume_hundredths(c.value), c.volume) << c.value;
    }
    EXPECT_EQ(pan_hundredths(c.value), c.pan) << c.value;
  }
  EXPECT_EQ(playing_rate(44100, 0), 22050);
  EXPECT_EQ(playing_rate(44100, 256), 44100);
  EXPECT_EQ(playing_rate(44100, 512), 66150);
  EXPECT_EQ(playing_rate(44100, 513), 44100) << "outside 0-512: the file's rate";
  EXPECT_FLOAT_EQ(hundredths_gain(-1204), static_cast<float>(std::pow(10.0, -0.602)));
  // -10000 hundredths gives a gain of exactly 0, not just a small one.
  EXPECT_EQ(hundredths_gain(-10000), 0.0f);
}

// result is 0 for a readable image, or else the expected kWav error code.
struct WavCase {
  const char* what;
  WavSpec spec;
  int result;
};

// This is a plain PCM spec whose 64 data bytes are all 0x11.
WavSpec pcm(std::uint16_t channels, std::uint16_t bits) {
  WavSpec s;
  s.channels = channels;
  s.bits = bits;
  s.data.assign(64, 0x11);
  return s;
}

// changed starts from mono 16-bit PCM and applies one change to it.
template <typename F>
WavSpec changed(F change) {
  WavSpec s = pcm(1, 16);
  change(s);
  return s;
}

// A fmt shorter than 16 bytes and a data size past the image still read as success; only the
// missing or wrong chunk ids fail.
TEST(WavReader, GoodAndDamagedImages) {
  const WavCase cases[] = {
      {"8-bit mono", pcm(1, 8), 0},
      {"16-bit stereo", pcm(2, 16), 0},
      {"8-bit stereo", pcm(2, 8), 0},
      {"no RIFF", changed([](WavSpec& s) { s.riff = "RIFX"; }), kWavNotRiff},
      {"no WAVE", changed([](WavSpec& s) { s.wave = "AVI "; }), kWavNotWave},
      {"no fmt", changed([](WavSpec& s) { s.with_fmt = false; }), kWavNoFormat},
      {"no data", changed([](WavSpec& s) { s.with_data = false; }), kWavNoData},
      {"short fmt", changed([](WavSpec& s) { s.fmt_size = 14; }), 0},
      {"data longer than the file", changed([](WavSpec& s) { s.data_size_field = 0x7FFFFFF0; }), 0},
  };
  for (const WavCase& c : cases) {
    WavInfo info;
    EXPECT_EQ(read_wav(fixtures::wav_bytes(c.spec), info), c.result) << c.what;
  }
}

// The missing bits field reads as 0, which playable_pcm refuses. A data size of 1 << 30 is cut
// back so that the data ends exactly at the image end.
TEST(WavReader, ShortFormatReadsZeroFilledAndDataIsClampedToTheImage) {
  WavInfo info;
  ASSERT_EQ(read_wav(fixtures::wav_bytes(changed([](WavSpec& s) { s.fmt_size = 14; })), info), 0);
  EXPECT_EQ(info.format.bits, 0) << "the missing bits-per-sample field reads as 0";
  EXPECT_FALSE(playable_pcm(info.format));
  const auto image = fixtures::wav_bytes(changed([](WavSpec& s) { s.data_size_field = 1u << 30; }));
  ASSERT_EQ(read_wav(image, info), 0);
  EXPECT_EQ(info.data_offset + info.data_size, image.size());
}

TEST(WavReader, OversizeChunkBeforeTheDataIsRefused) {
  // A "fmt " whose length runs past the end of the image.
  auto image = fixtures::wav_bytes(pcm(1, 16));
  // Bytes 16 and 17 are the low half of the fmt chunk size in the standard RIFF layout. Setting
  // both to 0xFF makes the chunk run past the end.
  image[16] = 0xFF;
  image[17] = 0xFF;
  WavInfo info;
  EXPECT_EQ(read_wav(image, info), kWavNoFormat);
  // Truncated before a chunk header is complete.
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{20}}) {
    EXPECT_LT(read_wav(std::span(image).first(size), info), 0) << size;
  }
}

// The fields are in WAVEFORMAT order, and 176400 = 44100 × 4. Each damage breaks one rule: an
// align that is not channels × bits / 8, rate 0, 3 channels, 24 bits, or a rate above 200000.
TEST(WavReader, FormatChecksBeforeAnyDivision) {
  WaveFormat f{1, 2, 44100, 176400, 4, 16};
  EXPECT_TRUE(playable_pcm(f));
  for (auto damage : {+[](WaveFormat& w) { w.block_align = 3; }, +[](WaveFormat& w) { w.rate = 0; },
                      +[](WaveFormat& w) { w.channels = 3; }, +[](WaveFormat& w) { w.bits = 24; },
                      +[](WaveFormat& w) { w.rate = 200001; }}) {
    WaveFormat d = f;
    damage(d);
    EXPECT_FALSE(playable_pcm(d));
  }
}

TEST(WavReader, KeepAliveImageIsHalfASecondOfSilence) {
  const std::vector<std::uint8_t> image = keep_alive_wav();
  // 4044 bytes is a 44-byte header plus 4000 data bytes, and the RIFF size field holds 4044 - 8 =
  // 4036. Each data byte is 0x80, the 8-bit silence level, and 4000 bytes at 8000 Hz is half a
  // second.
  ASSERT_EQ(image.size(), 4044u);
  WavInfo info;
  ASSERT_EQ(read_wav(image, info), 0);
  EXPECT_EQ(load_le32(image.data() + 4), 4036u);
  EXPECT_EQ(info.format.rate, 8000u);
  EXPECT_EQ(info.format.bits, 8);
  EXPECT_EQ(info.data_size, 4000u);
  for (std::size_t i = 0; i < info.data_size; ++i) ASSERT_EQ(image[info.data_offset + i], 0x80);
}

// One voice at the device's rate, volume 128 and pan 128: each output
// sample is the input times the gains worked out by hand.
TEST(Mixer, OneVoiceSampleBySampleWithVolumeAndPan) {
  // The second argument is the device period in frames, here 256. 96000 bytes holds one second of
  // mono 16-bit audio at 48000 Hz. The ramp goes from -16384 in steps of 64.
  Mixer mixer(48000, 256);
  SoftBuffer* b = mixer.create({48000, 1, 16}, 96000);
  ASSERT_NE(b, nullptr);
  std::vector<std::uint8_t> ramp;
  for (int i = 0; i < 512; ++i) {
    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 64 - 16384));
    ramp.push_back(static_cast<std::uint8_t>(s));
    ramp.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  mixer.write(*b, 0, ramp);
  mixer.set_volume(*b, volume_hundredths(128));
  mixer.set_pan(*b, pan_hundredths(128));
  mixer.play(*b);
  std::vector<float> out(2 * 512);
  mixer.render(out.data(), 512);
  // Pan 128 leaves the left side at the volume gain and scales the right by a further
  // 10^(-1204/2000).
  const double volume_gain = std::pow(10.0, -1204.0 / 2000.0);
  const double pan_gain = std::pow(10.0, -1204.0 / 2000.0);
  for (int i = 0; i < 512; ++i) {
    const double x = (i * 64 - 16384) / 32768.0;
    ASSERT_NEAR(out[2 * i], x * volume_gain, 1e-6) << i;
    ASSERT_NEAR(out[2 * i + 1], x * volume_gain * pan_gain, 1e-6) << i;
  }
  // 512 rendered frames × 2 bytes puts the play cursor at 1024, and the write cursor is one
  // 256-frame period (512 bytes) beyond it.
  std::uint32_t play = 0, write = 0;
  mixer.cursors(*b, play, write);
  EXPECT_EQ(play, 1024u);
  EXPECT_EQ(write, 1024u + 512u) << "one device period of source bytes ahead";
}

// The player's master volume scales the whole mix: 40 % of each sample,
// nothing at 0, and values outside 0-100 are held to it.
TEST(Mixer, MasterVolumeScalesTheMix) {
  // 250 percent is held to 100; every sample is 0x4000, or 0.5.
  const struct {
    int percent;
    float gain;
  } cases[] = {{100, 1.0f}, {40, 0.4f}, {0, 0.0f}, {250, 1.0f}};
  for (const auto& c : cases) {
    Mixer mixer(48000, 256);
    SoftBuffer* b = mixer.create({48000, 1, 16}, 1024);
    ASSERT_NE(b, nullptr);
    std::vector<std::uint8_t> level;
    for (int i = 0; i < 512; ++i) level.insert(level.end(), {0x00, 0x40});  // 0.5
    mixer.write(*b, 0, level);
    mixer.set_volume(*b, 0);
    mixer.set_master_volume(c.percent);
    mixer.play(*b);
    std::vector<float> out(2 * 64);
    mixer.render(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 0.5f * c.gain) << c.percent;
    EXPECT_FLOAT_EQ(out[127], 0.5f * c.gain) << c.percent;
  }
}

// A 24000 Hz source on a 48000 Hz device moves half a source frame for each output frame. Linear
// interpolation turns the step of 256 per frame into 128 per output frame on both sides, with the
// right side negated.
TEST(Mixer, FrequencyResamplesByLinearInterpolation) {
  Mixer mixer(48000);
  SoftBuffer* b = mixer.create({24000, 2, 16}, 96000);
  ASSERT_NE(b, nullptr);
  std::vector<std::uint8_t> frames;
  for (int i = 0; i < 64; ++i)
    for (int side : {1, -1}) {
      const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(side * i * 256));
      frames.push_back(static_cast<std::uint8_t>(s));
      frames.push_back(static_cast<std::uint8_t>(s >> 8));
    }
  mixer.write(*b, 0, frames);
  mixer.set_volume(*b, 0);
  mixer.play(*b);
  std::vector<float> out(2 * 100);
  mixer.render(out.data(), 100);
  for (int i = 0; i < 100; ++i) {
    ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(i * 128) / 32768.0f) << i;
    ASSERT_FLOAT_EQ(out[2 * i + 1], -static_cast<float>(i * 128) / 32768.0f) << i;
  }
  // After the rate change, rendering goes on where it stopped, and it now moves a whole frame of
  // 256 per output frame.
  mixer.set_frequency(*b, 48000);
  mixer.render(out.data(), 2);
  EXPECT_FLOAT_EQ(out[2], out[0] + 256.0f / 32768.0f) << "one source frame per output frame";
}

// Writes in pieces that cut samples and frames, the last one wrapping past
// the ring's end: the voice plays every sample as if written whole.
TEST(Mixer, WritesThatCutSamplesPlayTheWholeSamples) {
  // Pieces of 7 bytes never match a frame size of 1, 2 or 4 bytes, so samples are split across
  // writes. The last write of 8 bytes starts 5 before the end and wraps to fill bytes 0 to 2.
  struct Case {
    std::int32_t channels, bits;
  };
  for (const Case c : {Case{1, 8}, Case{2, 8}, Case{1, 16}, Case{2, 16}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    const PcmFormat format{48000, c.channels, c.bits};
    const auto align = static_cast<std::size_t>(format.block_align());
    constexpr std::size_t kFrames = 240;
    // Each format gets a 64-frame period, and the ring holds exactly 240 frames.
    Mixer mixer(48000, 64);
    SoftBuffer* b = mixer.create(format, kFrames * align);
    ASSERT_NE(b, nullptr);
    std::vector<std::uint8_t> bytes(kFrames * align);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // From byte 3 on in pieces of 7, then the first 3 bytes from the wrap.
    std::size_t at = 3;
    while (at < bytes.size()) {
      const std::size_t n = std::min<std::size_t>(7, bytes.size() - at);
      mixer.write(*b, at, std::span(bytes).subspan(at, n));
      at += n;
    }
    std::vector<std::uint8_t> wrapped(bytes.end() - 5, bytes.end());
    wrapped.insert(wrapped.end(), bytes.begin(), bytes.begin() + 3);
    mixer.write(*b, bytes.size() - 5, wrapped);
    mixer.play(*b);
    std::vector<float> out(2 * kFrames);
    mixer.render(out.data(), kFrames);
    // The expected value decodes 8-bit as unsigned around 128 and 16-bit as signed little-endian;
    // a mono sample is used for both sides.
    auto sample = [&](std::size_t frame, std::size_t side) {
      const std::size_t i = frame * align + side * static_cast<std::size_t>(c.bits / 8);
      if (c.bits == 8) return (static_cast<float>(bytes[i]) - 128.0f) / 128.0f;
      return static_cast<float>(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)) / 32768.0f;
    };
    for (std::size_t f = 0; f < kFrames; ++f) {
      ASSERT_FLOAT_EQ(out[2 * f], sample(f, 0)) << f;
      ASSERT_FLOAT_EQ(out[2 * f + 1], sample(f, c.channels == 2 ? 1 : 0)) << f;
    }
  }
}

// Three channels, 24 bits and a rate of 99 are refused. 8001 bytes is not a whole number of 4-byte
// frames, while 8000 bytes of mono 8-bit audio is accepted.
TEST(Mixer, RefusesFormatsOutsideTheBufferRange) {
  Mixer mixer(48000);
  EXPECT_EQ(mixer.create({44100, 3, 16}, 44100 * 6), nullptr);
  EXPECT_EQ(mixer.create({44100, 2, 24}, 44100 * 6), nullptr);
  EXPECT_EQ(mixer.create({99, 1, 8}, 99), nullptr);
  EXPECT_EQ(mixer.create({8000, 2, 16}, 8001), nullptr) << "not whole frames";
  EXPECT_NE(mixer.create({8000, 1, 8}, 8000), nullptr);
}

}  // namespace
}  // namespace mireta::sound
