// The player on its own thread with its sound in the mixer: the sound's
// play position is the movie clock, every picture comes out, the end
// arrives, and stopping in the middle joins the thread cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "movie_fixtures.h"
#include "platform/files.h"
#include "sound/mixer.h"
#include "sound/movie_player.h"

namespace mireta::sound {
namespace {

std::unique_ptr<platform::RandomAccessFile> fixture_file() {
  movie_fixtures::MovieSpec spec;
  spec.frames = 15;
  spec.audio_ms = 600;
  return std::make_unique<platform::MemoryFile>(movie_fixtures::write_movie(spec));
}

TEST(MoviePlayerThread, SoundClockDrivesPicturesToTheEnd) {
  Mixer mixer(48000, 1024);
  MoviePlayer::Options options;
  options.mixer = &mixer;
  auto player = MoviePlayer::open(fixture_file(), options);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->has_sound());
  player->set_volume_hundredths(0);
  player->start(0);
  std::vector<float> out(1024 * 2);
  float loudest = 0;
  std::uint64_t pictures = 0;
  std::uint64_t last_serial = 0;
  std::int64_t last_clock = 0;
  // The device renders a period at a time; the clock never runs backwards.
  for (int i = 0; i < 2000 && !player->ended(); ++i) {
    mixer.render(out.data(), 1024);
    for (float s : out) loudest = std::max(loudest, s < 0 ? -s : s);
    player->advance(0);
    EXPECT_GE(player->clock_ms(), last_clock);
    last_clock = player->clock_ms();
    if (player->picture_serial() != last_serial) {
      ++pictures;
      last_serial = player->picture_serial();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(player->ended());
  EXPECT_GE(last_clock, 600);
  EXPECT_GT(loudest, 0.2f) << "the tone reached the mixer";
  EXPECT_EQ(pictures + player->dropped(), 15u) << "each picture shown or passed over";
}

TEST(MoviePlayerThread, StoppedInTheMiddleAndReleased) {
  Mixer mixer(48000, 1024);
  MoviePlayer::Options options;
  options.mixer = &mixer;
  auto player = MoviePlayer::open(fixture_file(), options);
  ASSERT_TRUE(player);
  player->start(0);
  std::vector<float> out(1024 * 2);
  for (int i = 0; i < 5; ++i) {
    mixer.render(out.data(), 1024);
    player->advance(0);
  }
  player->stop();
  EXPECT_FALSE(player->ended());
  player.reset();  // its buffer leaves the mixer
  mixer.render(out.data(), 1024);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST(MoviePlayerThread, WithoutSoundTheEngineClockRuns) {
  movie_fixtures::MovieSpec spec;
  spec.audio_codec.clear();
  MoviePlayer::Options options;
  auto player = MoviePlayer::open(
      std::make_unique<platform::MemoryFile>(movie_fixtures::write_movie(spec)), options);
  ASSERT_TRUE(player);
  EXPECT_FALSE(player->has_sound());
  player->start(100);
  for (std::uint32_t now = 100; now < 100 + 5000 && !player->ended(); now += 10) {
    player->advance(now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(player->ended());
  EXPECT_NE(player->picture(), nullptr);
}

}  // namespace
}  // namespace mireta::sound
