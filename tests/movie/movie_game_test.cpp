// MOVIE_PLAY, MOVIE_STOP and MOVIE_GET in games built from the text form,
// run headless on the fixed-step clock: the movie decodes in place, so the
// playing flag and the end fall on the same frame every run.
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "base/message_numbers.h"
#include "layers/layer_game.h"
#include "movie_fixtures.h"

namespace mireta::testing {
namespace {

constexpr const char* kVars = "GLOBAL INT n[40] = -7\n";

std::vector<std::uint8_t> bytes_of(std::initializer_list<std::uint8_t> b) {
  return b;
}

class MovieGame : public LayerGame {
 protected:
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
    words[0] = static_cast<char>(word0);
    add_file("qscfg.dat", std::vector<std::uint8_t>(words.begin(), words.end()));
  }
};

TEST_F(MovieGame, PlaysFullScreenToTheEndSeenByTheScripts) {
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
    const std::int64_t expected[] = {1, 0, 0, 320, 240, 256, 1, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i)
      EXPECT_EQ(r.n(i), expected[i]) << name << " n[" << i << "]";
  }
}

TEST_F(MovieGame, TheEndFallsOnTheSameFrameEveryRun) {
  std::string lines = "MOVIE_PLAY file=\"op.mpg\" play=1\n";
  for (int i = 0; i < 36; ++i)
    lines += "WAIT 1\nMOVIE_GET playing=1 result=n[" + std::to_string(i) + "]\n";
  const Result first = play(lines);
  const Result second = play(lines);
  ASSERT_EQ(first.status, 0) << first.message();
  int ends = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    EXPECT_EQ(first.n(i), second.n(i)) << i;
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
  const std::int64_t expected[] = {15, -10, 300, 50, 100, 0, 0, 7, 320, 256, 256, 0, -7, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

TEST_F(MovieGame, ProbeTellsMpeg1FromMpeg2) {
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
  EXPECT_EQ(r.n(0), 0);
  EXPECT_EQ(r.n(1), 1);
  EXPECT_EQ(r.n(2), 0) << "the end clears the flag with either setting";
}

// A desktop whose main window shows what is presented to it: each picture
// of window 0 is kept as the colours seen at a few points of the view.
class RecordingDesktop final : public platform::Video {
 public:
  struct Shown {
    int width = 0, height = 0;  // of the picture handed over
    int dst_x = 0, dst_y = 0, dst_w = 0, dst_h = 0;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB at each point; ~0u outside the picture
  };
  // `shown` outlives the desktop, which the run's platform owns.
  RecordingDesktop(std::vector<std::pair<int, int>> points, std::vector<Shown>& shown)
      : points_(std::move(points)), shown_(shown) {}
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override { return !closing_; }
  void post_close_request(int window) override { closing_ = closing_ || window == 0; }
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  bool open_window(int index, const platform::WindowSpec& spec) override {
    if (index == 0) view_ = {spec.width, spec.height};
    return true;
  }
  bool view_size(int index, int& w, int& h) override {
    w = view_.first;
    h = view_.second;
    return index == 0;
  }
  void present(int index, const platform::PresentFrame& f) override {
    if (index != 0 || f.pixels == nullptr || f.dst_w <= 0 || f.dst_h <= 0) return;
    Shown s{f.width, f.height, f.dst_x, f.dst_y, f.dst_w, f.dst_h, {}};
    for (const auto& [x, y] : points_) {
      std::uint32_t c = ~0u;
      if (x >= f.dst_x && y >= f.dst_y && x < f.dst_x + f.dst_w && y < f.dst_y + f.dst_h) {
        const auto sx = static_cast<std::size_t>((x - f.dst_x) * f.width / f.dst_w);
        const auto sy = static_cast<std::size_t>((y - f.dst_y) * f.height / f.dst_h);
        const std::uint8_t* p = f.pixels + 4 * (sy * static_cast<std::size_t>(f.width) + sx);
        c = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      }
      s.colours.push_back(c);
    }
    shown_.push_back(std::move(s));
  }

 private:
  std::vector<std::pair<int, int>> points_;
  std::vector<Shown>& shown_;
  std::pair<int, int> view_{0, 0};
  bool closing_ = false;
};

// Movie pictures of distinct solid colours, one colour per picture.
constexpr std::uint32_t kPictureColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                             0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
                                             0x000080, 0x808000, 0x800080, 0x008080};

// Which picture a colour shows, -1 for none (the decoder's colours are
// close to the written ones, not equal).
int picture_of(std::uint32_t rgb) {
  for (std::size_t i = 0; i < std::size(kPictureColours); ++i) {
    int far = 0;
    for (int shift : {0, 8, 16})
      far = std::max(far, std::abs(static_cast<int>((rgb >> shift) & 0xFF) -
                                   static_cast<int>((kPictureColours[i] >> shift) & 0xFF)));
    if (far < 40) return static_cast<int>(i);
  }
  return -1;
}

// The game's white picture as the window shows it (scaled smoothly).
bool white(std::uint32_t rgb) {
  return rgb != ~0u && (rgb & 0xF0F0F0) == 0xF0F0F0;
}

class MoviePresentation : public MovieGame {
 protected:
  // The game (320 x 240, a white picture) in a window twice its size.
  // What window 0 was shown is kept in `shown`.
  void windowed(std::vector<std::pair<int, int>> points) {
    add_file("bg.png", solid_png(320, 240, 0xFFFFFFFF));
    video = std::make_unique<RecordingDesktop>(std::move(points), shown);
    adjust_options = [](EngineOptions& o) {
      o.headless = false;
      o.player_settings.emplace_back("window-scale", "2");
    };
  }
  std::vector<RecordingDesktop::Shown> shown;
  // 12 pictures of kPictureColours at `fps`, no sound.
  void add_pictures(int fps) {
    movie_fixtures::MovieSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.fps = fps;
    spec.frames = 12;
    spec.colours.assign(std::begin(kPictureColours), std::end(kPictureColours));
    spec.audio_codec.clear();
    add_file("pics.mpg", movie_fixtures::write_movie(spec));
  }
};

TEST_F(MoviePresentation, PicturesLieOverTheGamePictureAtTheirPlacementInTheView) {
  add_pictures(25);
  // At (40, 20) of the picture shown from (0, 0) twice the game's size:
  // the size is scaled to 320 x 240, the offset added as it is.
  const std::vector<std::pair<int, int>> points = {{40, 20},   {359, 259}, {39, 20},  {40, 19},
                                                   {360, 259}, {359, 260}, {600, 450}};
  windowed(points);
  Result r = play(R"(LAYER_SET "bg" order=1 file="bg"
WAIT 1
MOVIE_PLAY file="pics.mpg" x=40 y=20 width=160 height=120 play=1
WAIT 5
MOVIE_GET playing=1 result=n[0]
WAIT 40
MOVIE_GET playing=1 result=n[1])");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_TRUE(r.messages.empty()) << r.message();
  EXPECT_EQ(r.n(0), 1);
  EXPECT_EQ(r.n(1), 0) << "the end reaches the script";
  int with_movie = 0;
  bool game_back = false;
  for (const RecordingDesktop::Shown& s : shown) {
    ASSERT_EQ(s.width, 640) << "the game picture shows around the movie";
    ASSERT_EQ(s.dst_w, 640);
    if (picture_of(s.colours[0]) < 0) {
      game_back = with_movie > 0;
      continue;
    }
    ++with_movie;
    EXPECT_FALSE(game_back) << "no movie picture after the end";
    EXPECT_EQ(picture_of(s.colours[1]), picture_of(s.colours[0])) << "the far corner";
    for (std::size_t p = 2; p < points.size(); ++p)
      EXPECT_TRUE(white(s.colours[p]))
          << points[p].first << "," << points[p].second << " " << std::hex << s.colours[p];
  }
  EXPECT_GT(with_movie, 10);
  EXPECT_TRUE(game_back) << "the game picture is presented again";
}

TEST_F(MoviePresentation, ACoveringMovieIsScaledByTheRendererAndLatePicturesAreDropped) {
  // Pictures every 20 ms, frames every 50 ms: each frame shows the last
  // picture due, two or three on from the one before.
  add_pictures(50);
  windowed({{320, 240}});
  Result r = play(R"(FRAME_RATE_SET fps=20
LAYER_SET "bg" order=1 file="bg"
WAIT 1
MOVIE_PLAY file="pics.mpg" play=1
WAIT 20
MOVIE_GET playing=1 result=n[0])");
  ASSERT_EQ(r.status, 0) << r.message();
  EXPECT_EQ(r.n(0), 0);
  std::vector<int> pictures;
  for (const RecordingDesktop::Shown& s : shown) {
    const int p = picture_of(s.colours[0]);
    if (p < 0) continue;
    EXPECT_EQ(s.width, 64) << "handed over at its own size";
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(s.dst_x, 0);
    EXPECT_EQ(s.dst_y, 0);
    EXPECT_EQ(s.dst_w, 640);
    EXPECT_EQ(s.dst_h, 480);
    pictures.push_back(p);
  }
  ASSERT_GE(pictures.size(), 3u) << ::testing::PrintToString(pictures);
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    const int step = pictures[i] - pictures[i - 1];
    EXPECT_TRUE(step == 2 || step == 3) << ::testing::PrintToString(pictures);
  }
}

}  // namespace
}  // namespace mireta::testing
