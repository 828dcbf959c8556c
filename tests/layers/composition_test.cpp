// What the layer commands leave in window 0's composed picture: opacity,
// visibility, layer sets moved as a group, padding, deletion.
#include "layer_game.h"

namespace mireta::testing {
namespace {

using Composition = LayerGame;

// Compares the three low bytes of two colours one channel at a time, allowing a difference of up
// to 2. This absorbs rounding when a layer is blended at half opacity.
bool near(std::uint32_t a, std::uint32_t b) {
  for (int s = 0; s < 24; s += 8) {
    const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d > 2 || d < -2) return false;
  }
  return true;
}

TEST_F(Composition, LayerCommandsShowInTheScreenshot) {
  add_file("bg.png", solid_png(320, 240, 0xFFFFFFFF));
  add_file("red.png", solid_png(20, 10, 0xFF0000FF));
  add_file("blue.png", solid_png(10, 10, 0x0000FFFF));
  add_file("green.png", solid_png(10, 10, 0x00FF00FF));
  // At alpha=128, red over white gives about FF7F7F. The set moves from (100,100) to (150,80),
  // which puts its blue child at 155..164 × 85..94. The 20 × 10 red picture in a 30 × 12 layer at
  // (200,10) leaves x 220..229 and row 20..21 black, while x 231 falls outside the layer and shows
  // white.
  Result r = run(R"(*SYSTEM_START
LAYER_SET "bg" order=1 file="bg"
LAYER_SET "half" order=2 file="red" x=10 y=10 alpha=128
LAYER_SET "last" order=3 file="red" x=10 y=30 alpha=0
LAYER_SET "last" alpha=256
LAYER_SET "hidden" order=4 file="green" x=10 y=50 show=0
LAYER_SET "grp/" width=40 height=30 order=5 x=100 y=100
LAYER_SET "grp/in" order=1 file="blue" x=5 y=5
WAIT 1
LAYER_SET "grp/" x+=50 y-=20
LAYER_SET "padded" order=6 file="red" x=200 y=10 width=30 height=12
LAYER_SET "gone" order=7 file="blue" x=10 y=70
WAIT 1
LAYER_DELETE "gone"
WAIT 1
QUIT
)");
  EXPECT_EQ(r.message(), 0u);
  ASSERT_EQ(r.screen.width, 320);
  EXPECT_TRUE(near(r.rgb(15, 15), 0xFF7F7F)) << std::hex << r.rgb(15, 15);
  EXPECT_EQ(r.rgb(15, 35), 0xFF0000u) << "the last opacity of the frame";
  EXPECT_EQ(r.rgb(15, 55), 0xFFFFFFu) << "hidden";
  EXPECT_EQ(r.rgb(107, 107), 0xFFFFFFu) << "the set moved away";
  EXPECT_EQ(r.rgb(157, 87), 0x0000FFu) << "its child moved with it";
  EXPECT_EQ(r.rgb(152, 82), 0x000000u) << "the set's own cleared picture shows black";
  EXPECT_EQ(r.rgb(205, 15), 0xFF0000u);
  EXPECT_EQ(r.rgb(225, 15), 0x000000u) << "padded on the right";
  EXPECT_EQ(r.rgb(205, 21), 0x000000u) << "padded at the bottom";
  EXPECT_EQ(r.rgb(231, 15), 0xFFFFFFu);
  EXPECT_EQ(r.rgb(15, 75), 0xFFFFFFu) << "deleted";
}

}  // namespace
}  // namespace mireta::testing
