/*
 * Runs the SDL-backed platform under SDL's dummy video driver, with SetUp making a fresh platform
 * before each test. The tests check the reported desktop mode, that a close request for window 0
 * ends the event loop for good while one for window 2 does not, that a destroyed platform can be
 * made again, and that clipboard text with multi-byte bytes and a CRLF comes back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"

namespace mireta::platform {
namespace {

class SdlPlatformTest : public ::testing::Test {
 protected:
  // The variable must be set before make_sdl_platform starts SDL; the final 1 replaces any value
  // the environment already held.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform = make_sdl_platform();
    ASSERT_NE(platform, nullptr);
  }
  std::unique_ptr<Platform> platform;
};

TEST_F(SdlPlatformTest, ReportsTheDesktop) {
  DesktopMode mode = platform->video().desktop_mode();
  EXPECT_GT(mode.width, 0);
  EXPECT_GT(mode.height, 0);
  EXPECT_GT(mode.bits_per_pixel, 0);
  EXPECT_TRUE(mode.refresh_rate == -1 || mode.refresh_rate >= 60);
}

TEST_F(SdlPlatformTest, ClosingTheMainWindowEndsTheLoop) {
  Video& video = platform->video();
  EXPECT_TRUE(video.pump_events());
  video.post_close_request(2);  // a sub-window: not the end
  EXPECT_TRUE(video.pump_events());
  video.post_close_request(0);
  EXPECT_FALSE(video.pump_events());
  EXPECT_FALSE(video.pump_events());  // stays ended
}

TEST_F(SdlPlatformTest, CanBeStartedAgain) {
  // Destroys the first platform before making the second, so the test checks a start that follows
  // a full shutdown.
  platform.reset();
  platform = make_sdl_platform();
  ASSERT_NE(platform, nullptr);
  EXPECT_TRUE(platform->video().pump_events());
}

TEST_F(SdlPlatformTest, TheClipboardKeepsJapaneseText) {
  Clipboard& clipboard = platform->clipboard();
  // Under the dummy driver SDL keeps the clipboard in the process.
  clipboard.set_text("\xE8\xA1\xA8\xE7\xA4\xBA\r\nabc");
  EXPECT_EQ(clipboard.text(), "\xE8\xA1\xA8\xE7\xA4\xBA\r\nabc");
}

}  // namespace
}  // namespace mireta::platform
