// The bundled demo as a player without a window gets it: it plays every
// scene by itself, ends on its last picture and exits normally.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "base/messages.h"
#include "image/decoders.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "support/run_program.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;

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

  ProgramOutcome play(const std::string& args) {
    return run_command(private_environment(root_) + "'" MIRETA_BINARY_DIR "/src/app/mireta' " +
                       args + " '" MIRETA_BINARY_DIR "/games/demo'");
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

  fs::path root_;
};

TEST_F(Demo, PlaysEverySceneHeadlessAndEndsOnItsLastPicture) {
  const fs::path vars = root_ / "vars.json";
  const fs::path shot = root_ / "end.png";
  // The frame limit is far beyond the demo's length: the demo must end itself.
  ProgramOutcome o = play("--headless --fixed-step --frames 20000 --dump-variables '" +
                          vars.string() + "' --screenshot '" + shot.string() + "'");
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output, "") << "no message on the way";
  // $1001 counts the scenes; the last one is the sixth.
  EXPECT_NE(read_text(vars).find(R"("number":1001,"type":"integer","dimensions":[],"values":[6])"),
            std::string::npos);
  image::PixelImage end = screenshot(shot);
  ASSERT_EQ(end.width, 640);
  ASSERT_EQ(end.height, 480);
  EXPECT_EQ(end.pixel(520, 90) & 0xFFFFFF, 0xFFF8DCu) << "the moon of the title picture";
  EXPECT_EQ(end.pixel(200, 202) & 0xFFFFFF, 0xFFECAAu) << "THE END, faded in fully";
}

TEST_F(Demo, TheCharacterSpeaksALineRevealedOnTheFixedClock) {
  const fs::path shot = root_ / "line.png";
  // Frame 520: the room scene, its line of dialogue fully shown.
  ProgramOutcome o =
      play("--headless --fixed-step --frames 520 --screenshot '" + shot.string() + "'");
  ASSERT_EQ(o.status, 0) << o.output;
  image::PixelImage line = screenshot(shot);
  int bright = 0;
  for (std::int32_t y = 386; y < 410; ++y) {
    for (std::int32_t x = 28; x < 600; ++x) {
      const std::uint32_t p = line.pixel(x, y);
      bright += (p & 0xFF) > 150 && (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) > 230;
    }
  }
  EXPECT_GT(bright, 200) << "light characters on the dark panel";
}

}  // namespace
}  // namespace mireta::testing
