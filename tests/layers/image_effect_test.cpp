// IMAGE_EFFECT from scripts: the order in which operation keywords win,
// the area and destination rules, and every refusal.
#include "commands/image_commands.h"
#include "layer_game.h"
#include "text/fonts.h"

namespace mireta::testing {
namespace {

constexpr const char* kVars = "GLOBAL INT n[8] = -99\n";

class ImageEffect : public LayerGame {
 protected:
  void SetUp() override {
    LayerGame::SetUp();
    add_file("pic.png", solid_png(8, 6, 0xFF0000FF));
    add_file("half.png", solid_png(4, 4, 0x20406080));
  }
  Result run_lines(const std::string& lines, const std::function<void(Engine&)>& inspect = {}) {
    return run("*SYSTEM_START\nLAYER_SET \"a\" order=1 file=\"pic\"\n" + lines + "\nWAIT 1\nQUIT\n",
               kVars, 8, inspect);
  }
};

struct Case {
  const char* lines;  // run after the 8 x 6 red leaf "a" is made
  std::uint32_t message;
  std::int64_t n0;
};

TEST_F(ImageEffect, KeywordOrderAreasAndRefusals) {
  const Case cases[] = {
      // A missing source does nothing and the script goes on.
      {"IMAGE_EFFECT \"none\" negative=1\nn[0] = 1", 0, 1},
      // The first keyword in the command's order wins: brightness before negative.
      {"IMAGE_EFFECT \"a\" negative=1 brightness=1 value=200\n"
       "LAYER_GET \"a\" result=n[0] colour=1 point_x=3 point_y=3",
       0, 0xFF4848},
      {"IMAGE_EFFECT \"a\" negative=1\nLAYER_GET \"a\" result=n[0] colour=1 point_x=0 point_y=0", 0,
       0x00FFFF},
      // A smaller area without a destination crops; out-of-range values are clamped.
      {"IMAGE_EFFECT \"a\" negative=1 x0=2 x1=4\nLAYER_GET \"a\" result=n[0] width=1", 0, 3},
      {"IMAGE_EFFECT \"a\" negative=1 x0=-7 x1=100\nLAYER_GET \"a\" result=n[0] width=1", 0, 8},
      {"IMAGE_EFFECT \"a\" negative=1 y0=4 y1=2\nLAYER_GET \"a\" result=n[0] height=1", 0, 6},
      // An effect that wins over a drawing keyword still uses the clamped area.
      {"IMAGE_EFFECT \"a\" dest1=\"b\" brightness=1 value=128 draw=1 x0=-100 x1=100000\n"
       "LAYER_GET \"b\" result=n[0] width=1",
       0, 8},
      // A missing further layer is made as a leaf with key 1.
      {"IMAGE_EFFECT \"a\" dest1=\"b\" copy=1 x0=1 x1=2\nLAYER_GET \"b\" result=n[0] order=1", 0,
       1},
      {"IMAGE_EFFECT \"a\" dest1=\"b\" copy=1 x0=1 x1=2\nLAYER_GET \"b\" result=n[0] width=1", 0,
       2},
      {"IMAGE_EFFECT \"a\" dest1=\"set/\" copy=1", 101291, -99},
      {"IMAGE_EFFECT \"a\" mosaic=1 value=2 x0=1", 101283, -99},
      {"IMAGE_EFFECT \"a\" scatter=1 value=2 y1=1", 101284, -99},
      {"IMAGE_EFFECT \"a\" rotate=1 value=2 x1=1", 101282, -99},
      {"IMAGE_EFFECT \"a\" dest1=\"b\" swap=1 y0=0", 101281, -99},
      {"IMAGE_EFFECT \"a\" brightness=1 value=-1", 101000, -99},
      {"IMAGE_EFFECT \"a\" flip=1 value=2", 101000, -99},
      {"IMAGE_EFFECT \"a\" trim=1 value=16", 101000, -99},
      {"IMAGE_EFFECT \"a\" copy=1", 101296, -99},
      {"IMAGE_EFFECT \"a\" copy_all=1", 101296, -99},
      {"IMAGE_EFFECT \"a\" draw=1", 101298, -99},
      {"IMAGE_EFFECT \"a\" crossfade=1", 101298, -99},
      {"IMAGE_EFFECT \"a\" swap_all=1", 101297, -99},
      // Resizing needs an output size in 1..8192.
      {"IMAGE_EFFECT \"a\" bilinear=1", 101000, -99},
      {"IMAGE_EFFECT \"a\" nearest=1 width=8193 height=4", 101000, -99},
      {"IMAGE_EFFECT \"a\" nearest=1 width=4 height=0", 101000, -99},
      {"IMAGE_EFFECT \"a\" lanczos=1 width=16 height=12\nLAYER_GET \"a\" result=n[0] width=1", 0,
       16},
      {"IMAGE_EFFECT \"a\" bicubic=1 width100=1650 height=3\n"
       "LAYER_GET \"a\" result=n[0] colour=1 point_x=10 point_y=1",
       0, 0xFF0000},
      // Canvas: 2 columns each side.
      {"IMAGE_EFFECT \"a\" canvas=1 x0=2 x1=2 y0=0 y1=0\nLAYER_GET \"a\" result=n[0] width=1", 0,
       12},
      // Without an operation keyword nothing happens.
      {"IMAGE_EFFECT \"a\" value=5\nLAYER_GET \"a\" result=n[0] width=1", 0, 8},
      {"IMAGE_EFFECT \"a\" gpu_render=1 dest1=\"b\"\nn[0] = 2", 0, 2},
  };
  for (const Case& c : cases) {
    Result r = run_lines(c.lines);
    EXPECT_EQ(r.message(), c.message) << c.lines;
    EXPECT_EQ(r.n(0), c.n0) << c.lines;
  }
}

TEST_F(ImageEffect, TransitionsBetweenLayersWithTheirFurtherLayers) {
  // Cross-fade "a" (red) toward "h" (blue-grey) into "out"; the mask
  // transition through a mask of blue byte 0x80 at hard softness.
  Result r = run_lines(R"(LAYER_SET "h" order=2 file="half"
IMAGE_EFFECT "a" dest1="h" dest2="out" crossfade=1 value=255
LAYER_GET "out" result=n[0] colour=1 point_x=1 point_y=1
LAYER_GET "out" result=n[1] width=1
IMAGE_EFFECT "a" dest1="h" dest2="h" dest3="m" mask_fade=1 value=0
LAYER_SET "m2" order=3 file="pic"
IMAGE_EFFECT "a" dest1="h" dest2="h" dest3="m2" mask_fade=1 value=255
LAYER_GET "m2" result=n[2] colour=1 point_x=2 point_y=2
LAYER_GET "m2" result=n[3] colour=1 point_x=5 point_y=2
IMAGE_EFFECT "h" dest1="a" draw=1 x0=6 y0=-2
LAYER_GET "a" result=n[4] colour=1 point_x=7 point_y=1
LAYER_GET "a" result=n[5] colour=1 point_x=5 point_y=1
IMAGE_EFFECT "a" dest1="h" swap=1
LAYER_GET "a" result=n[6] width=1)");
  EXPECT_EQ(r.message(), 0u);
  // A new "out" is 1 x 1: only its one pixel is written.
  EXPECT_EQ(r.n(1), 1);
  EXPECT_EQ(r.n(0), -1);
  EXPECT_EQ(r.n(2), 0x204060);
  EXPECT_EQ(r.n(3), 0xFF0000) << "beyond the 4 x 4 further layers";
  EXPECT_EQ(r.n(5), 0xFF0000);
  EXPECT_NE(r.n(4), 0xFF0000);
  // After the swap "a" shows the 4 x 4 picture.
  EXPECT_EQ(r.n(6), 4);
}

TEST_F(ImageEffect, TextWithoutItsTextEndsTheTurnQuietly) {
  Result r = run_lines("IMAGE_EFFECT \"a\" draw_text=1\nn[0] = 1");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.status, Engine::kExitNormal);
  // The text is drawn a character at a time, and the font slot picked for
  // it goes back to 0 when the call ends.
  std::size_t slot = 99, rendered = 0;
  Result drawn =
      run_lines("IMAGE_EFFECT \"a\" font=3 draw_text=1 text=\"ab\"\nn[0] = 1", [&](Engine& engine) {
        auto* services = engine.interpreter()->services().find<commands::ImageCommandServices>();
        if (services == nullptr || services->fonts == nullptr) return;
        slot = services->image_text_slot;
        rendered = services->fonts->rendered_count();
      });
  EXPECT_EQ(drawn.n(0), 1);
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(rendered, 2u);
}

}  // namespace
}  // namespace mireta::testing
