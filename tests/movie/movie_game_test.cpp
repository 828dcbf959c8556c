// MOVIE_PLAY, MOVIE_STOP and MOVIE_GET in games built from the text form,
// run headless on the fixed-step clock: the movie decodes in place, so the
// playing flag and the end fall on the same frame every run.
#include <filesystem>
#include <fstream>

#include "base/message_numbers.h"
#include "layers/layer_game.h"
#include "movie_fixtures.h"

namespace mireta::testing {
namespace {

// Plays MOVIE_PLAY, MOVIE_STOP and MOVIE_GET scripts through LayerGame with n[40] preset to -7, so
// a query that writes nothing leaves -7. SetUp adds three fixture movies in different containers.
// play wraps the lines in *SYSTEM_START, a final WAIT 1 and QUIT, and runs up to 400 frames.
// movie_setting writes a 128-byte qscfg.dat whose first byte is the movie word. The tests cover
// full-screen playback as the scripts see it, an end on the same frame each run, placement
// operators, volume and stop, the probe, names outside the game, unplayable files, and the stop
// and restart under setting 0.
constexpr const char* kVars = "GLOBAL INT n[40] = -7\n";

std::vector<std::uint8_t> bytes_of(std::initializer_list<std::uint8_t> b) {
  return b;
}

class MovieGame : public LayerGame {
 protected:
  // The spec keeps each change, so ed.vob keeps the default sound codec while modern.mkv changes
  // both codecs.
  void SetUp() override {
    LayerGame::SetUp();
    movie_fixtures::MovieSpec spec;  // 10 pictures at 25 a second, 0.4 s of tone
    add_file("op.mpg", movie_fixtures::write_movie(spec));
    spec.container = "vob";
    spec.video_codec = "mpeg2video";
    add_file("ed.vob", movie_fixtures::write_movie(spec));
    spec.container = "matroska";
    spec.video_codec = "libvpx";
    spec.audio_codec = "libvorbis";
    add_file("modern.mkv", movie_fixtures::write_movie(spec));
  }
  Result play(const std::string& lines, std::uint64_t frames = 400) {
    return run("*SYSTEM_START\n" + lines + "\nWAIT 1\nQUIT\n", kVars, frames);
  }
  // The user settings with the movie word (0) as given.
  void movie_setting(std::int32_t word0) {
    std::vector<char> words(128, 0);
    // Only the low byte of word0 is stored, and the other 127 bytes stay 0.
    words[0] = static_cast<char>(word0);
    add_file("qscfg.dat", std::vector<std::uint8_t>(words.begin(), words.end()));
  }
};

TEST_F(MovieGame, PlaysFullScreenToTheEndSeenByTheScripts) {
  // OP.MPG in capitals must still find the op.mpg that was added.
  for (const char* name : {"OP.MPG", "ed.vob", "modern.mkv"}) {
    Result r = play(std::string("MOVIE_PLAY file=\"") + name + R"(" play=1
MOVIE_GET playing=1 result=n[0]
MOVIE_GET x=1 result=n[1]
MOVIE_GET y=1 result=n[2]
MOVIE_GET width=1 result=n[3]
MOVIE_GET height=1 result=n[4]
MOVIE_GET volume=1 result=n[5]
WAIT 10
MOVIE_GET playing=1 result=n[6]
WAIT 30
MOVIE_GET playing=1 result=n[7])");
    ASSERT_EQ(r.status, 0) << name << ": " << r.message();
    EXPECT_TRUE(r.messages.empty()) << name << ": " << r.message();
    // Playing, at (0, 0), 320 x 240, volume 256, still playing 10 frames later, and ended after 30
    // more.
    const std::int64_t expected[] = {1, 0, 0, 320, 240, 256, 1, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i)
      EXPECT_EQ(r.n(i), expected[i]) << name << " n[" << i << "]";
  }
}

TEST_F(MovieGame, TheEndFallsOnTheSameFrameEveryRun) {
  std::string lines = "MOVIE_PLAY file=\"op.mpg\" play=1\n";
  // A WAIT 1 before each query records the flag once a frame for 36 frames.
  for (int i = 0; i < 36; ++i)
    lines += "WAIT 1\nMOVIE_GET playing=1 result=n[" + std::to_string(i) + "]\n";
  const Result first = play(lines);
  const Result second = play(lines);
  ASSERT_EQ(first.status, 0) << first.message();
  int ends = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    EXPECT_EQ(first.n(i), second.n(i)) << i;
    // An end is a 1 followed by a 0, and exactly one such change must appear.
    if (i > 0 && first.n(i - 1) == 1 && first.n(i) == 0) ++ends;
  }
  EXPECT_EQ(first.n(0), 1);
  EXPECT_EQ(first.n(35), 0) << "0.4 s is 24 frames";
  EXPECT_EQ(ends, 1);
}

TEST_F(MovieGame, PlacementOperatorsVolumeAndStop) {
  Result r = play(R"(MOVIE_PLAY file="op.mpg" x=10 y=20 width=100 height=50 volume=100
MOVIE_PLAY x+=5 y-=30 width*=3 height/=0
MOVIE_GET x=1 result=n[0]
MOVIE_GET y=1 result=n[1]
MOVIE_GET width=1 result=n[2]
MOVIE_GET height=1 result=n[3]
MOVIE_GET volume=1 result=n[4]
MOVIE_GET playing=1 result=n[5]
MOVIE_PLAY file="op.mpg" y=7
MOVIE_GET x=1 result=n[6]
MOVIE_GET y=1 result=n[7]
MOVIE_GET width=1 result=n[8]
MOVIE_PLAY play=1 volume=999
MOVIE_GET volume=1 result=n[9]
WAIT 3
MOVIE_STOP
MOVIE_GET volume=1 result=n[10]
MOVIE_GET playing=1 result=n[11]
MOVIE_GET result=n[12]
MOVIE_PLAY play=7
MOVIE_GET playing=1 result=n[13])");
  ASSERT_EQ(r.status, 0) << r.message();
  // x 10 + 5 = 15, y 20 - 30 = -10, width 100 * 3 = 300, and height /= 0 keeps 50. A new file with
  // only y=7 resets x to 0 and width to 320. Volume 999 reads 256. After MOVIE_STOP the flag is 0
  // and the query with no selector leaves -7, and play=7 starts nothing.
  const std::int64_t expected[] = {15, -10, 300, 50, 100, 0, 0, 7, 320, 256, 256, 0, -7, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

TEST_F(MovieGame, ProbeTellsMpeg1FromMpeg2) {
  // With a fifth byte of 0x21 the probe answers 1, with 0x44 it answers 2, and with only four
  // bytes it answers 255.
  add_file("hand1.dat", bytes_of({0x00, 0x00, 0x01, 0xBA, 0x21}));
  add_file("hand2.dat", bytes_of({0x00, 0x00, 0x01, 0xBA, 0x44}));
  add_file("short.mpg", bytes_of({0x00, 0x00, 0x01, 0xBA}));
  add_file("sub/Deep.MPG", movie_fixtures::write_movie({}));
  Result r = play(R"(MOVIE_GET probe="op.mpg" result=n[0]
MOVIE_GET probe="ED.VOB" result=n[1]
MOVIE_GET probe="modern.mkv" result=n[2]
MOVIE_GET probe="hand1.dat" result=n[3]
MOVIE_GET probe="hand2.dat" result=n[4]
MOVIE_GET probe="short.mpg" result=n[5]
MOVIE_GET probe="missing.mpg" result=n[6]
MOVIE_GET probe="sub/deep.mpg" result=n[7]
MOVIE_GET probe="../game/op.mpg" result=n[8])");
  ASSERT_EQ(r.status, 0) << r.message();
  // Names match regardless of case (ED.VOB, sub/deep.mpg). A missing file and a name that climbs
  // out both probe as 0.
  const std::int64_t expected[] = {1, 2, 255, 1, 2, 255, 0, 1, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

TEST_F(MovieGame, NamesOutsideTheGameAreNeverOpened) {
  // A real movie beside the game folder: a name that climbs out must not reach it.
  std::filesystem::create_directories(root_);
  {
    const auto movie = movie_fixtures::write_movie({});
    std::ofstream(root_ / "outside.mpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()),
               static_cast<std::streamsize>(movie.size()));
  }
  for (const std::string& name :
       std::vector<std::string>{"../outside.mpg", "/etc/hostname", "concat:op.mpg|op.mpg",
                                "missing.mpg", (root_ / "outside.mpg").string()}) {
    Result r = play("MOVIE_PLAY file=\"" + name + "\" play=1\nMOVIE_GET probe=\"" + name +
                    "\" result=n[0]");
    // Whether the name climbs out, is absolute, is a concat list or is missing, the run must end
    // with status 3 and exactly one kFileNotFound.
    EXPECT_EQ(r.status, 3) << name;
    ASSERT_EQ(r.messages.size(), 1u) << name;
    EXPECT_EQ(r.messages[0].number, msg::kFileNotFound) << name;
  }
}

TEST_F(MovieGame, MoviesThatCannotPlayReportAndTheGameGoesOn) {
  std::vector<std::uint8_t> noise(5000);
  std::uint32_t x = 7;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  add_file("noise.mpg", noise);
  add_file("list.mpg", bytes_of({'f', 'f', 'c', 'o', 'n', 'c', 'a', 't', ' ', 'v', 'e',
                                 'r', 's', 'i', 'o', 'n', ' ', '1', '.', '0', '\n'}));
  // Both values of the movie setting must give the same single report, a clear flag and a script
  // that goes on.
  for (const std::int32_t setting : {1, 0}) {
    movie_setting(setting);
    for (const char* name : {"noise.mpg", "list.mpg"}) {
      Result r = play(std::string("MOVIE_PLAY file=\"") + name + R"(" play=1
MOVIE_GET playing=1 result=n[0]
n[1] = 5)");
      ASSERT_EQ(r.status, 0) << name << " " << setting;
      ASSERT_EQ(r.messages.size(), 1u) << name;
      EXPECT_EQ(r.messages[0].number, msg::kMovieCannotPlay) << name;
      EXPECT_EQ(r.n(0), 0) << name << ": nothing plays, so the flag is clear";
      EXPECT_EQ(r.n(1), 5) << "the script goes on";
    }
  }
  // MOVIE_PLAY with no file ever named gets its own message, and the script goes on.
  Result unnamed = play("MOVIE_PLAY play=1\nn[1] = 5");
  ASSERT_EQ(unnamed.status, 0);
  ASSERT_EQ(unnamed.messages.size(), 1u);
  EXPECT_EQ(unnamed.messages[0].number, msg::kMovieNoName);
  EXPECT_EQ(unnamed.n(1), 5);
}

TEST_F(MovieGame, SettingZeroStopsWithoutClosingAndRestarts) {
  movie_setting(0);
  Result r = play(R"(MOVIE_PLAY file="op.mpg" play=1
WAIT 3
MOVIE_PLAY play=0
MOVIE_GET playing=1 result=n[0]
MOVIE_PLAY play=1
MOVIE_GET playing=1 result=n[1]
WAIT 40
MOVIE_GET playing=1 result=n[2])");
  ASSERT_EQ(r.status, 0) << r.message();
  // Under setting 0, play=0 clears the flag and play=1 sets it again without naming the file.
  EXPECT_EQ(r.n(0), 0);
  EXPECT_EQ(r.n(1), 1);
  EXPECT_EQ(r.n(2), 0) << "the end clears the flag with either setting";
}

}  // namespace
}  // namespace mireta::testing
