// The bundled demo played as a released game: headless, playing itself
// (game argument 1 or 2 picks the branch), through the title, both scenes,
// a save and a load, the choice and each ending. Screens are checked by
// pixels that must appear, not by whole pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "image/decoders.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "support/run_program.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = MIRETA_BINARY_DIR "/games/demo";
const std::string kRuntime = MIRETA_BINARY_DIR "/src/app/mireta";

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("mireta-demo-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Plays `game` headless on the fixed clock with its own save folder.
  ProgramOutcome play(const std::string& program, const std::string& game,
                      const std::string& options, const std::string& game_args) {
    return run_command(private_environment(root_) + "'" + program +
                       "' --headless --fixed-step --frames 30000 --save-dir '" +
                       (root_ / "save").string() + "' " + options + " '" + game + "' " + game_args);
  }

  image::PixelImage screenshot(const fs::path& png) {
    image::PixelImage picture;
    platform::ReadResult file = platform::read_file(png.string());
    EXPECT_EQ(file.status, platform::ReadStatus::kOk);
    platform::RecordingMessageSink sink;
    std::atomic<std::uint8_t> quit{0};
    Messages messages(sink, quit);
    EXPECT_EQ(image::decode_png(file.bytes, picture, "screen.png", messages), 0);
    return picture;
  }

  static std::string read_text(const fs::path& p) {
    platform::ReadResult file = platform::read_file(p.string());
    return std::string(file.bytes.begin(), file.bytes.end());
  }

  // The dumped integer variable `number` as its JSON text.
  static std::string integer(const std::string& number, const std::string& values) {
    return R"("number":)" + number + R"(,"type":"integer","dimensions":[],"values":[)" + values +
           "]";
  }

  fs::path root_;
};

// Pixels in the rectangle whose colour is within `tolerance` of `rgb`.
int count_near(const image::PixelImage& p, int x0, int y0, int x1, int y1, std::uint32_t rgb,
               int tolerance) {
  int n = 0;
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      const std::uint32_t c = p.pixel(x, y);
      bool near = true;
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>(c >> shift & 0xFF);
        const int b = static_cast<int>(rgb >> shift & 0xFF);
        near = near && (a - b <= tolerance && b - a <= tolerance);
      }
      n += near;
    }
  }
  return n;
}

// Variables of the story state: scene, choice, ending, the line a load
// came back to, games saved and loaded.
struct Branch {
  const char* arg;
  const char* last_scene;
  const char* choice;
};

TEST_F(Demo, EachBranchPlaysThroughASaveAndALoadToItsEnding) {
  for (const Branch& b : {Branch{"1", "3", "1"}, Branch{"2", "4", "2"}}) {
    SCOPED_TRACE(std::string("branch ") + b.arg);
    fs::remove_all(root_ / "save");
    const fs::path vars = root_ / "vars.json";
    ProgramOutcome o = play(kRuntime, kDemo, "--dump-variables '" + vars.string() + "'", b.arg);
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "") << "no message on the way";
    const std::string v = read_text(vars);
    EXPECT_NE(v.find(integer("1000", b.last_scene)), std::string::npos) << "scene";
    EXPECT_NE(v.find(integer("1003", b.choice)), std::string::npos) << "choice";
    EXPECT_NE(v.find(integer("1004", b.choice)), std::string::npos) << "ending";
    EXPECT_NE(v.find(integer("1014", "3")), std::string::npos) << "the load returned to line 3";
    EXPECT_NE(v.find(integer("1015", "1")), std::string::npos) << "one save";
    EXPECT_NE(v.find(integer("1016", "1")), std::string::npos) << "one load";
    EXPECT_TRUE(fs::exists(root_ / "save" / "slot1.sd"));
    EXPECT_TRUE(fs::exists(root_ / "save" / "sys.sd"));
  }
}

// One screenshot per screen: the run ends when that scene's first line is
// shown (game argument 2; 0 is the title).
struct Screen {
  const char* args;
  const char* what;
  int x, y;
  std::uint32_t rgb;  // a pixel of the background that must be there
  bool text;          // a line of text in the message window
};

TEST_F(Demo, EveryScreenShowsItsPictureAndItsFirstLine) {
  const Screen screens[] = {
      {"1 0", "the title's moon", 520, 90, 0xFFF8DC, false},
      {"1 1", "the room's window", 100, 100, 0x78AADC, true},
      {"1 2", "the park's path", 320, 470, 0xA98D69, true},
      {"1 3", "the hilltop's moon", 520, 90, 0xFFF8DC, true},
      {"2 4", "the wet path", 320, 470, 0x625A5B, true},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.what);
    fs::remove_all(root_ / "save");
    const fs::path shot = root_ / "screen.png";
    ProgramOutcome o = play(kRuntime, kDemo, "--screenshot '" + shot.string() + "'", s.args);
    ASSERT_EQ(o.status, 0) << o.output;
    image::PixelImage p = screenshot(shot);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(p.pixel(s.x, s.y) & 0xFFFFFF, s.rgb);
    if (s.text) {
      EXPECT_GT(count_near(p, 36, 362, 604, 392, 0xFFFFFF, 24), 100)
          << "light characters on the dark window";
    } else {
      EXPECT_GT(count_near(p, 176, 90, 464, 162, 0xFFECAA, 8), 1000) << "the logo";
      EXPECT_GT(count_near(p, 260, 260, 380, 290, 0xFFFFFF, 8), 50) << "NEW GAME";
    }
  }
}

// The release forms play the same as the loose folder: the demo packed
// into one .qpf, and the runtime with that pack appended. Movies are played
// from files, so the movie folder stays loose beside both.
TEST_F(Demo, PackedAndSingleFileFormsEndWithTheSameVariables) {
  const fs::path staged = root_ / "staged";
  fs::copy(kDemo, staged, fs::copy_options::recursive);
  const fs::path packed = root_ / "packed";
  fs::create_directories(packed);
  fs::rename(staged / "mv", packed / "mv");
  const std::string pack = MIRETA_BINARY_DIR "/tools/pack/mireta-pack";
  ASSERT_EQ(run_command("'" + pack + "' '" + staged.string() + "' -o '" +
                        (packed / "demo.qpf").string() + "'")
                .status,
            0);
  const fs::path single = packed / "demo-single";
  ASSERT_EQ(run_command("'" + pack + "' --append '" + kRuntime + "' '" +
                        (packed / "demo.qpf").string() + "' -o '" + single.string() + "'")
                .status,
            0);
  fs::permissions(single, fs::perms::owner_exec, fs::perm_options::add);

  // The story's variables; the settings and the slots' dates are left out.
  auto story = [this](const std::string& program, const std::string& game) {
    fs::remove_all(root_ / "save");
    const fs::path vars = root_ / "vars.json";
    ProgramOutcome o = play(program, game, "--dump-variables '" + vars.string() + "'", "2");
    EXPECT_EQ(o.status, 0) << o.output;
    const std::string v = read_text(vars);
    std::vector<std::string> found;
    for (const char* n : {"1000", "1001", "1003", "1004", "1014", "1015", "1016"}) {
      const std::size_t at = v.find(R"("number":)" + std::string(n) + ",");
      found.push_back(at == std::string::npos ? "" : v.substr(at, v.find('}', at) - at));
    }
    return found;
  };
  const std::vector<std::string> loose = story(kRuntime, kDemo);
  EXPECT_NE(loose[3], "");
  EXPECT_EQ(story(kRuntime, packed.string()), loose);
  fs::remove(packed / "demo.qpf");
  EXPECT_EQ(story(single.string(), single.string()), loose);
}

}  // namespace
}  // namespace mireta::testing
