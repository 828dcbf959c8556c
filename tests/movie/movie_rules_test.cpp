// The probe of MOVIE_GET, the movie's rectangle in the view, which queued
// picture the clock shows, and the two volume curves.
#include <gtest/gtest.h>

#include <vector>

#include "sound/movie_rules.h"
#include "sound/sound_curves.h"

namespace mireta::sound {
namespace {

// Checks the pure rules behind the movie commands directly, with no decoder or game.
// probe_movie_head reads a file head and answers MPEG-1, MPEG-2 or other. movie_rectangle maps a
// rectangle in game pixels into the output view and can fit it. choose_frame picks the last queued
// picture whose time has come and counts the earlier due ones as dropped. movie_volume_hundredths
// gives setting 1 the channel curve and setting 0 a linear gain. Each rule is driven from a table
// of cases that prints the input on failure.
TEST(MovieProbe, PackHeaderMarkerTellsMpeg1FromMpeg2) {
  struct Case {
    std::vector<std::uint8_t> head;
    std::int64_t answer;
  };
  // The fifth bytes 0x20, 0x21 and 0x2F give MPEG-1, 0x40, 0x44 and 0xFF give MPEG-2, and 0x30 and
  // 0x1F give other.
  const Case cases[] = {
      {{0x00, 0x00, 0x01, 0xBA, 0x44}, kProbeMpeg2},
      {{0x00, 0x00, 0x01, 0xBA, 0x21}, kProbeMpeg1},
      {{0x00, 0x00, 0x01, 0xBA, 0x20}, kProbeMpeg1},
      {{0x00, 0x00, 0x01, 0xBA, 0x2F}, kProbeMpeg1},
      {{0x00, 0x00, 0x01, 0xBA, 0x40}, kProbeMpeg2},
      {{0x00, 0x00, 0x01, 0xBA, 0xFF}, kProbeMpeg2},
      {{0x00, 0x00, 0x01, 0xBA, 0x30}, kProbeOther},
      {{0x00, 0x00, 0x01, 0xBA, 0x1F}, kProbeOther},
      {{0x00, 0x00, 0x01, 0xB3, 0x21}, kProbeOther},  // a video elementary stream
      {{0x1A, 0x45, 0xDF, 0xA3, 0x42}, kProbeOther},  // Matroska
      {{0x00, 0x00, 0x01, 0xBA}, kProbeOther},        // shorter than five bytes
      {{}, kProbeOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(probe_movie_head(c.head), c.answer) << testing::PrintToString(c.head);
}

TEST(MovieRectangle, GamePixelsScaledIntoTheOutput) {
  struct Case {
    const char* what;
    MovieView view;
    std::int32_t x, y, w, h;
    bool fit;
    MovieRect expected;
  };
  // In the first case the output is twice the 800 x 600 screen, so 400 x 300 becomes 800 x 600. In
  // the fit case the 1200-wide view scales 800 x 600 to 1200 x 900, centred at y (1200 - 900) / 2
  // = 150.
  const Case cases[] = {
      {"400 of an 800-wide game shown 1600 wide",
       {0, 0, 1600, 1200, 1600, 1200, 800, 600},
       0,
       0,
       400,
       300,
       false,
       {0, 0, 800, 600}},
      {"offsets are added to the output offset unscaled",
       {100, 20, 800, 600, 1000, 640, 800, 600},
       10,
       5,
       800,
       600,
       false,
       {110, 25, 800, 600}},
      {"a zero screen size leaves the size unscaled",
       {0, 0, 1600, 1200, 1600, 1200, 0, 0},
       3,
       4,
       400,
       300,
       false,
       {3, 4, 400, 300}},
      {"cover overflows the view; the fit rectangle replaces it",
       {-200, 0, 1600, 1200, 1200, 1200, 800, 600},
       0,
       0,
       800,
       600,
       true,
       {0, 150, 1200, 900}},
      {"the same without fitting keeps the cropped output",
       {-200, 0, 1600, 1200, 1200, 1200, 800, 600},
       0,
       0,
       800,
       600,
       false,
       {-200, 0, 1600, 1200}},
      {"a tall view fitted by width",
       {0, 0, 640, 480, 640, 960, 640, 480},
       0,
       0,
       640,
       480,
       true,
       {0, 240, 640, 480}},
      {"negative sizes after operators stay empty",
       {0, 0, 640, 480, 640, 480, 640, 480},
       0,
       0,
       -50,
       100,
       false,
       {0, 0, -50, 100}},
  };
  for (const Case& c : cases) {
    const MovieRect r = movie_rectangle(c.view, c.x, c.y, c.w, c.h, c.fit);
    EXPECT_EQ(r, c.expected) << c.what << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_TRUE((MovieRect{0, 0, -50, 100}).empty());
  EXPECT_TRUE((MovieRect{0, 0, 10, 0}).empty());
}

TEST(MoviePacing, TheLastDuePictureIsShownAndEarlierOnesDropped) {
  struct Case {
    std::vector<std::int64_t> queued;
    std::int64_t clock;
    int show;
    int dropped;
  };
  // dropped counts the due pictures before the one shown. At clock 100 the pictures at 0, 40 and
  // 80 are due, so 80 is shown and two are dropped.
  const Case cases[] = {
      {{0, 40, 80}, 0, 0, 0},         // the first picture at once
      {{0, 40, 80}, 39, 0, 0},        // not yet the next one
      {{0, 40, 80}, 40, 1, 1},        // on time: the one before is passed over
      {{0, 40, 80, 120}, 100, 2, 2},  // a slow machine: two dropped, none delayed
      {{40, 80}, 20, -1, 0},          // nothing due: the shown picture stays
      {{}, 500, -1, 0},
      {{0, 0, 40}, 10, 1, 1},  // equal times: the later one
  };
  for (const Case& c : cases) {
    const FrameChoice f = choose_frame(c.queued, c.clock);
    EXPECT_EQ(f.show, c.show) << "clock " << c.clock;
    EXPECT_EQ(f.dropped, c.dropped) << "clock " << c.clock;
  }
}

TEST(MovieVolume, SettingOneFollowsTheChannelCurveSettingZeroIsLinear) {
  for (std::int32_t v : {0, 1, 64, 100, 128, 255, 256})
    EXPECT_EQ(movie_volume_hundredths(v, 1), volume_hundredths(v)) << v;
  EXPECT_EQ(movie_volume_hundredths(0, 0), kSilenceHundredths);
  // 256 is full volume, 0 hundredths below full, and 0 or anything below it is silence.
  EXPECT_EQ(movie_volume_hundredths(256, 0), 0);
  // Linear: half the amplitude at 128 (-6.02 dB), a quarter at 64.
  EXPECT_NEAR(hundredths_gain(movie_volume_hundredths(128, 0)), 0.5f, 0.002f);
  EXPECT_NEAR(hundredths_gain(movie_volume_hundredths(64, 0)), 0.25f, 0.002f);
  // Setting 1 squares it.
  EXPECT_NEAR(hundredths_gain(movie_volume_hundredths(128, 1)), 0.25f, 0.002f);
  EXPECT_EQ(movie_volume_hundredths(-5, 0), kSilenceHundredths);
  EXPECT_EQ(movie_volume_hundredths(9999, 0), 0);
}

}  // namespace
}  // namespace mireta::sound
