// Movies written by our FFmpeg-based tool decode to the pictures and sound
// they were made from; damaged and hostile files fail cleanly; the player
// on the engine clock shows, drops and ends as its clock says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "movie_fixtures.h"
#include "platform/files.h"
#include "sound/movie_decoder.h"
#include "sound/movie_player.h"

namespace mireta::sound {
namespace {

using movie_fixtures::MovieSpec;

// Decodes movies built by movie_fixtures from in-memory files through MovieDecoder and
// MoviePlayer. The helpers wrap bytes in a MemoryFile, read the centre pixel of a BGRA frame,
// compare colours within 48 per channel, and drain a decoder into a Decoded record. Draining stops
// at the first step other than kMore and notes whether that step was kEnd. The tests check each
// container and codec pair for ten 32-wide frames 40 ms apart in the fixture's cycling colours
// with a loud tone, resizing on request, the refusal of playlist-like text, empty and null input,
// bounded output from damaged bytes, and the player showing and dropping pictures against the
// engine clock.
std::unique_ptr<platform::RandomAccessFile> memory(std::vector<std::uint8_t> bytes) {
  return std::make_unique<platform::MemoryFile>(std::move(bytes));
}

// The centre pixel as 0xRRGGBB.
std::uint32_t centre(const MovieFrame& f) {
  // BGRA keeps blue first, so red is at byte offset 2. In a 32 x 32 frame the centre is row 16,
  // column 16, which starts at byte (16 * 32 + 16) * 4 = 2112.
  const std::size_t at = (static_cast<std::size_t>(f.height / 2) * f.width + f.width / 2) * 4;
  return (std::uint32_t{f.bgra[at + 2]} << 16) | (std::uint32_t{f.bgra[at + 1]} << 8) | f.bgra[at];
}

bool near_colour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    // A difference above 48 in any one channel fails the match.
    if (d > 48 || d < -48) return false;
  }
  return true;
}

struct Decoded {
  std::vector<MovieFrame> frames;
  std::vector<std::int16_t> sound;
  bool ended = false;
};

Decoded decode_all(MovieDecoder& d) {
  Decoded out;
  // ended is true only when the step returned kEnd. Any other step that is not kMore, or reaching
  // the 100,000-step cap, leaves it false, so a decoder that never ends cannot hang the test.
  for (int i = 0; i < 100000; ++i) {
    const MovieDecoder::Step s = d.step(out.frames, out.sound);
    if (s != MovieDecoder::Step::kMore) {
      out.ended = s == MovieDecoder::Step::kEnd;
      break;
    }
  }
  return out;
}

struct Kind {
  const char* what;
  const char* container;
  const char* video;
  const char* audio;
};

const Kind kKinds[] = {
    {"MPEG-1 program stream", "mpeg", "mpeg1video", "mp2"},
    {"MPEG-2 program stream", "vob", "mpeg2video", "mp2"},
    {"VP8 and Vorbis in Matroska", "matroska", "libvpx", "libvorbis"},
    {"MPEG-4 part 2 in AVI, no sound", "avi", "mpeg4", ""},
};

TEST(MovieDecoder, WriterMadeMoviesGiveTheirPicturesAndSound) {
  for (const Kind& k : kKinds) {
    // A missing encoder counts as a failure but still lets the other kinds run.
    if (!movie_fixtures::has_encoder(k.video)) {
      ADD_FAILURE() << "no encoder " << k.video;
      continue;
    }
    MovieSpec spec;
    spec.container = k.container;
    spec.video_codec = k.video;
    spec.audio_codec = k.audio;
    const std::vector<std::uint8_t> bytes = movie_fixtures::write_movie(spec);
    ASSERT_FALSE(bytes.empty()) << k.what;
    // 48000 asks for sound at 48 kHz. The tests that pass 0 get no audio.
    auto decoder = MovieDecoder::open(memory(bytes), 48000);
    ASSERT_TRUE(decoder) << k.what;
    EXPECT_TRUE(decoder->has_video());
    EXPECT_EQ(decoder->has_audio(), *k.audio != 0) << k.what;
    EXPECT_EQ(decoder->video_width(), 32);
    EXPECT_EQ(decoder->frame_duration_ms(), 40) << k.what;
    const Decoded d = decode_all(*decoder);
    EXPECT_TRUE(d.ended) << k.what;
    ASSERT_EQ(d.frames.size(), 10u) << k.what;
    EXPECT_LT(d.frames[0].pts_ms, 40) << k.what;
    for (std::size_t i = 0; i < d.frames.size(); ++i) {
      const MovieFrame& f = d.frames[i];
      ASSERT_EQ(f.width, 32);
      ASSERT_EQ(f.bgra.size(), 32u * 32u * 4u);
      // The fixture colours repeat every three frames, so frame 4 is compared with colours[1].
      EXPECT_TRUE(near_colour(centre(f), spec.colours[i % 3]))
          << k.what << " frame " << i << ": " << std::hex << centre(f);
      // Pictures 40 ms apart; the first may follow the sound's start a little.
      EXPECT_EQ(f.pts_ms - d.frames[0].pts_ms, static_cast<std::int64_t>(i) * 40)
          << k.what << " frame " << i;
      EXPECT_EQ(f.bgra[3], 0xFF) << "opaque";
    }
    if (*k.audio != 0) {
      // 0.4 s of stereo at 48 kHz, give or take the codec's priming.
      EXPECT_NEAR(static_cast<double>(d.sound.size()), 0.4 * 48000 * 2, 0.4 * 48000 * 2 * 0.15)
          << k.what;
      int loud = 0;
      for (std::int16_t s : d.sound) loud = std::max(loud, s < 0 ? -s : +s);
      EXPECT_GT(loud, 8000) << k.what << ": the tone is heard";
    }
  }
}

TEST(MovieDecoder, PicturesAreConvertedAtTheSizeAskedFor) {
  auto decoder = MovieDecoder::open(memory(movie_fixtures::write_movie({})), 0);
  ASSERT_TRUE(decoder);
  EXPECT_FALSE(decoder->has_audio()) << "sound not asked for";
  decoder->set_frame_size(64, 16);
  Decoded d = decode_all(*decoder);
  ASSERT_FALSE(d.frames.empty());
  EXPECT_EQ(d.frames[0].width, 64);
  EXPECT_EQ(d.frames[0].height, 16);
  EXPECT_TRUE(d.sound.empty());
  auto huge = MovieDecoder::open(memory(movie_fixtures::write_movie({})), 0);
  huge->set_frame_size(100000, 8);  // capped before any buffer is made
  d = decode_all(*huge);
  ASSERT_FALSE(d.frames.empty());
  EXPECT_EQ(d.frames[0].width, kMaxMovieSide);
  EXPECT_EQ(d.frames[0].height, 8);
}

std::vector<std::uint8_t> text_bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(MovieDecoder, PlaylistsAndOtherFilesThatNameFilesAreRefused) {
  const std::string cases[] = {
      "ffconcat version 1.0\nfile '/etc/passwd'\n",
      "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n",
      "concat:a.mpg|b.mpg",
      "[playlist]\nFile1=http://example.invalid/x.mpg\n",
      "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"></MPD>",
  };
  for (const std::string& c : cases)
    EXPECT_FALSE(MovieDecoder::open(memory(text_bytes(c)), 48000)) << c;
}

TEST(MovieDecoder, DamagedFilesFailOrPlayWhatIsLeft) {
  const std::vector<std::uint8_t> good = movie_fixtures::write_movie({});
  ASSERT_FALSE(good.empty());
  std::vector<std::vector<std::uint8_t>> damaged;
  damaged.push_back({});
  damaged.push_back({0x00, 0x00, 0x01, 0xBA, 0x21});
  damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  // Keeps only the first 40 bytes of the good movie.
  damaged.emplace_back(good.begin(), good.begin() + 40);
  std::vector<std::uint8_t> flipped = good;
  // XORs every 97th byte from 64 onward with 0x5A, spreading damage over the whole file.
  for (std::size_t i = 64; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  damaged.push_back(flipped);
  std::vector<std::uint8_t> noise(20000);
  std::uint32_t x = 12345;
  // A fixed linear congruential sequence keeps each state's top byte, so the noise is the same on
  // every run.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  damaged.push_back(noise);
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    auto decoder = MovieDecoder::open(memory(damaged[i]), 48000);
    if (!decoder) continue;  // refused at once
    const Decoded d = decode_all(*decoder);
    // A decoder that opens may end in any way, but it must give at most 12 frames, and each frame
    // buffer must match width x height x 4.
    EXPECT_LE(d.frames.size(), 12u) << "case " << i;
    for (const MovieFrame& f : d.frames)
      EXPECT_EQ(f.bgra.size(), static_cast<std::size_t>(f.width) * f.height * 4) << i;
  }
  EXPECT_FALSE(MovieDecoder::open(memory({}), 48000)) << "an empty file";
  EXPECT_FALSE(MovieDecoder::open(nullptr, 48000));
}

TEST(MoviePlayer, EngineClockShowsDropsAndEnds) {
  const std::vector<std::uint8_t> bytes = movie_fixtures::write_movie({});
  auto decoder = MovieDecoder::open(memory(bytes), 0);
  ASSERT_TRUE(decoder);
  // A separate decoder reads the first picture's time. at(ms) is then the start time 1000 plus
  // that offset plus ms, so the times below are measured from the first picture.
  const std::int64_t first = decode_all(*decoder).frames.at(0).pts_ms;  // after the sound's start
  const auto at = [first](std::int64_t ms) {
    return static_cast<std::uint32_t>(1000 + first + ms);
  };
  MoviePlayer::Options options;
  options.threaded = false;
  auto player = MoviePlayer::open(memory(bytes), options);
  ASSERT_TRUE(player);
  EXPECT_FALSE(player->has_sound()) << "no mixer";
  // There is no picture before start and the first advance.
  EXPECT_EQ(player->picture(), nullptr);
  player->start(1000);
  player->advance(at(0));
  ASSERT_NE(player->picture(), nullptr);
  EXPECT_TRUE(near_colour(centre(*player->picture()), 0xFF0000));
  const std::uint64_t serial = player->picture_serial();
  player->advance(at(39));
  EXPECT_EQ(player->picture_serial(), serial) << "the next picture is not due yet";
  player->advance(at(40));
  EXPECT_TRUE(near_colour(centre(*player->picture()), 0x00FF00));
  // A late frame: the pictures of 80 and 120 ms are due; 80 is passed over.
  player->advance(at(125));
  EXPECT_TRUE(near_colour(centre(*player->picture()), 0xFF0000)) << "the picture of 120 ms";
  // Only the 80 ms picture was passed over.
  EXPECT_EQ(player->dropped(), 1u);
  player->advance(at(399));
  EXPECT_FALSE(player->ended()) << "the last picture (360 ms) shows for its 40 ms";
  player->advance(at(1000));
  EXPECT_TRUE(player->ended()) << "after the pictures and the sound (whole codec frames)";
  ASSERT_NE(player->picture(), nullptr) << "the last picture stays";
  // Frame 9 is 9 mod 3 = 0, the first colour, red.
  EXPECT_TRUE(near_colour(centre(*player->picture()), 0xFF0000)) << "frame 9";
}

TEST(MoviePlayer, FileThatIsNoMovieGivesNoPlayer) {
  MoviePlayer::Options options;
  options.threaded = false;
  EXPECT_FALSE(MoviePlayer::open(memory(text_bytes("not a movie at all")), options));
}

}  // namespace
}  // namespace mireta::sound
