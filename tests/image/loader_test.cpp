// The image entry point: lookup by script name, dispatch by kind, the
// picture for a missing file, normalisation and the load time stamp.
#include <gtest/gtest.h>

#include <fstream>

#include "fixture_writers.h"
#include "image/image_loader.h"
#include "image_test_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "resource/resources.h"

namespace mireta::image {
namespace {

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save folder is also given as an engine-style path ending in a backslash.
    resources = std::make_unique<resource::Resources>(
        rec.get(), resource::ResourceFolders{game.path(), save.path(),
                                             platform::native_to_engine(save.path()) + "\\"});
    loader = std::make_unique<ImageLoader>(*resources, rec.get(), clock, "LAYER_SET");
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(game / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  RecordedMessages rec;
  testing::TempFolder game, save;
  platform::FakeClock clock{1000};
  std::unique_ptr<resource::Resources> resources;
  std::unique_ptr<ImageLoader> loader;
  PixelImage image;
};

TEST_F(LoaderTest, MissingPictureIsOneTransparentPixelWithoutMessage) {
  // The flag starts at 1 so the check below shows the missing-file path resets it to 0.
  image.per_pixel_alpha = 1;
  ASSERT_EQ(loader->load_image_file(image, "nothing"), 0);
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.pixel(0, 0), kTransparentPixel);
  EXPECT_EQ(image.per_pixel_alpha, 0);
  EXPECT_TRUE(rec.sink.shown.empty());
}

TEST_F(LoaderTest, FindsByExtensionDecodesAndNormalises) {
  fixtures::BmpSpec s{2, 1, 32};
  // Pixel 0 has alpha 0 and normalises to kTransparentPixel; pixel 1's bytes 4, 5, 6 and alpha 255
  // read back as 0xFF060504.
  s.samples = {1, 2, 3, 0, 4, 5, 6, 255};
  write("pic.bmp", fixtures::write_bmp(s));
  // The clock is set just before loading, so the load time stamp must be 4321.
  clock.set(4321);
  ASSERT_EQ(loader->load_image_file(image, "pic"), 0);
  EXPECT_EQ(image.pixel(0, 0), kTransparentPixel);
  EXPECT_EQ(image.pixel(1, 0), 0xFF060504u);
  EXPECT_EQ(loader->last_load_ms(), 4321u);
}

TEST_F(LoaderTest, RefusedKindsReportTheirNumbers) {
  write("b.jpg", {0xFF, 0xD8});
  write("c.gif", {'G', 'I', 'F'});
  const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
      // PSD and unknown kinds come only from pack entries (loose names need an image extension).
      {"b.jpg", {100210}},
      {"c.gif", {100215}}};
  for (const auto& [name, numbers] : cases) {
    // A numbered message shows only once per run, so each case starts a fresh message system and
    // rebuilds the loader against it.
    rec.clear();
    SetUp();
    EXPECT_EQ(loader->load_image_file(image, name), -1) << name;
    EXPECT_EQ(rec.numbers(), numbers) << name;
  }
}

}  // namespace
}  // namespace mireta::image
