// The generated sound files of the shared corpora: good files load and play
// to their end, damaged or unsupported ones stop with their numbered box.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "sound_rig.h"
#include "support/corpora.h"

namespace mireta::sound::testing {
namespace {

// file is a path under the corpus root.
struct CorpusCase {
  const char* file;
  const char* error;  // start of the box text; null: loads and plays
};

TEST(SoundCorpus, GeneratedFilesLoadOrFailCleanly) {
  // The test needs the sound-generated corpus.
  MIRETA_NEED_CORPORA("sound-generated");
  const std::filesystem::path root = mireta::testing::corpora_folder() / "sound-generated";
  const CorpusCase cases[] = {
      {"wav/pcm-u8-mono-22050.wav", nullptr},
      {"wav/pcm-u8-mono-11025-odd-data-size.wav", nullptr},
      {"wav/pcm-s16-stereo-44100.wav", nullptr},
      {"wav/pcm-s16-mono-48000.wav", nullptr},
      {"wav/pcm-s16-stereo-44100-zero-length.wav", nullptr},
      {"wav/pcm-s16-stereo-44100-list-bext-odd-chunk.wav", nullptr},
      {"wav/pcm-s16-stereo-44100-trunc-in-data.wav", nullptr},
      {"wav/pcm-trunc-riff-header-only.wav", "エラー番号：10060"},
      {"wav/pcm-s24-stereo-44100-extensible.wav", "エラー番号：10200"},
      {"wav/ima-adpcm-mono-22050.wav", nullptr},
      {"wav/ms-adpcm-stereo-44100.wav", nullptr},
      {"wav/gsm610-mono-8000.wav", nullptr},
      {"wav/mulaw-mono-8000.wav", nullptr},
      {"wav/ima-adpcm-stereo-44100-trunc-mid-block.wav", nullptr},
      {"ogg/vorbis-mono-22050-0.1s.ogg", nullptr},
      {"ogg/vorbis-stereo-44100-0.1s.ogg", nullptr},
      {"ogg/vorbis-stereo-44100-5s.ogg", nullptr},
      {"ogg/vorbis-stereo-44100-5s-loop-1s-to-5s.ogg", nullptr},
      {"ogg/vorbis-stereo-48000-2s.ogg", nullptr},
      {"ogg/vorbis-stereo-44100-5s-trunc-half.ogg", nullptr},
      {"ogg/vorbis-chained-two-streams.ogg", "複数曲連結OGGには対応していません。"},
  };
  // Each file gets a fresh rig under the name "f", and files under "ogg/" are loaded as Ogg.
  for (const CorpusCase& c : cases) {
    const platform::ReadResult file = platform::read_file((root / c.file).string());
    ASSERT_EQ(file.status, platform::ReadStatus::kOk) << c.file;
    SoundRig rig;
    rig.add_file("f", file.bytes);
    const bool ogg = std::string_view(c.file).starts_with("ogg/");
    SoundRecord& r = rig.loaded_or_not("f", ogg ? SoundFormat::kOgg : SoundFormat::kWav);
    if (c.error != nullptr) {
      ASSERT_EQ(rig.sink().shown.size(), 1u) << c.file;
      EXPECT_EQ(rig.sink().shown[0].text.rfind(c.error, 0), 0u)
          << c.file << ": " << rig.sink().shown[0].text;
      continue;
    }
    ASSERT_EQ(rig.state(r), ChannelState::kLoaded) << c.file;
    // With loops and play_limit both set to 1, one play must end in kIdle within the length plus
    // one second.
    ASSERT_TRUE(rig.request(r, SoundOp::kLoops, 1));
    r.play_limit = 1;
    ASSERT_TRUE(rig.request(r, SoundOp::kPlay, 0)) << c.file;
    rig.step(static_cast<std::uint32_t>(r.length) + 1000, 50);
    EXPECT_EQ(rig.state(r), ChannelState::kIdle) << c.file << " plays once to its end";
    // The message is built only when the expectation fails, so shown[0] is read only when the box
    // list is not empty.
    EXPECT_TRUE(rig.sink().shown.empty()) << c.file << ": " << rig.sink().shown[0].text;
  }
}

}  // namespace
}  // namespace mireta::sound::testing
