// LAYER_SET: creation of leaves and layer sets and its errors, every
// property group with its operators and ranges, leaf resizing, alpha taken
// from another layer.
#include "layer_game.h"

namespace mireta::testing {
namespace {

// `n` is variable 1000 and `s` is 1001; -99 marks lines that never ran.
constexpr const char* kVars = "GLOBAL INT n[40] = -99\nGLOBAL STR s[4] = \"x\"\n";

class LayerSet : public LayerGame {
 protected:
  void SetUp() override {
    LayerGame::SetUp();
    // An 8 x 6 opaque red picture, found later by the name "pic".
    add_file("pic.png", solid_png(8, 6, 0xFF0000FF));
  }
  Result run_lines(const std::string& lines, std::uint64_t frames = 8,
                   const std::function<void(Engine&)>& inspect = {}) {
    return run("*SYSTEM_START\n" + lines + "\nWAIT 1\nQUIT\n", kVars, frames, inspect);
  }
};

struct CreationCase {
  const char* lines;
  std::uint32_t message;
  std::int64_t n0;  // what the lines leave in n[0]
};

TEST_F(LayerSet, CreationOfLeavesAndLayerSets) {
  // Without an order, the key given by `number` becomes the order. Orders of 0 or below end up as
  // 1. A layer set needs width, height and order, and is silently not made if any is missing. A
  // share of a missing layer ends the run, so its LAYER_GET never runs. A layer made with share
  // sees later changes to the shared layer (user1 = 77). A missing or empty file gives a 1 x 1
  // leaf.
  const CreationCase cases[] = {
      // "bg" with number 2 and a file: the leaf bg.2 with key 2.
      {"LAYER_SET \"bg\" number=2 file=\"pic\"\nLAYER_GET \"bg.2\" result=n[0] order=1", 0, 2},
      {"LAYER_SET \"bg\" order=5 file=\"pic\"\nLAYER_GET \"bg\" result=n[0] order=1", 0, 5},
      {"LAYER_SET \"bg\" order=0 file=\"pic\"\nLAYER_GET \"bg\" result=n[0] order=1", 0, 1},
      {"LAYER_SET \"bg\" order-=7 file=\"pic\"\nLAYER_GET \"bg\" result=n[0] order=1", 0, 1},
      {"LAYER_SET \"bg\" file=\"pic\"", 100240, -99},
      {"LAYER_SET \"bg\" x=3", 101230, -99},
      {"SWITCH_SET switch1=0\nLAYER_SET \"bg\" x=3\nLAYER_GET \"bg\" result=n[0] exists=1", 0, 0},
      {"LAYER_SET \"set/\" order=1 file=\"pic\"", 101280, -99},
      {"LAYER_SET \"set/\" order=1 share=\"bg\"", 101280, -99},
      {"LAYER_SET \"set/\" width=50 height=40 order=3\nLAYER_GET \"set/\" result=n[0] width=1", 0,
       50},
      {"LAYER_SET \"set/\" width=50 order=3\nLAYER_GET \"set/\" result=n[0] exists=1", 0, 0},
      {"LAYER_SET \"set/\" width=50 height=40\nLAYER_GET \"set/\" result=n[0] exists=1", 0, 0},
      // A number makes the name a leaf's, whatever its spelling.
      {"LAYER_SET \"set/\" width=50 height=40 number=4", 100230, -99},
      {"LAYER_SET \"a\" order=1 share=\"nothing\"", 101250, -99},
      {"LAYER_SET \"a\" order=1 share=\"nothing\"\nLAYER_GET \"a\" result=n[0] exists=1", 101250,
       -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\"\nLAYER_SET \"b\" order=2 share=\"a\"\n"
       "LAYER_SET \"a\" user1=77\nLAYER_GET \"b\" result=n[0] user1=1",
       0, 77},
      {"LAYER_SET \"set/\" width=50 height=40 order=1\n"
       "LAYER_SET \"set/in\" order=1 file=\"pic\"\nLAYER_GET \"set/in\" result=n[0] width=1",
       0, 8},
      {"LAYER_SET \"no/in\" order=1 file=\"pic\"", 100230, -99},
      {"LAYER_SET \"./a b\" order=1 file=\"pic\"", 100242, -99},
      {"LAYER_SET \"a\" order=1 file=\"missing\"\nLAYER_GET \"a\" result=n[0] width=1", 0, 1},
      {"LAYER_SET \"a\" order=1 file=\"\"\nLAYER_GET \"a\" result=n[0] width=1", 0, 1},
  };
  for (const CreationCase& c : cases) {
    Result r = run_lines(c.lines);
    EXPECT_EQ(r.message(), c.message) << c.lines;
    EXPECT_EQ(r.n(0), c.n0) << c.lines;
    // Every message here is fatal; a run without messages ends normally.
    EXPECT_EQ(r.status, c.message == 0 ? Engine::kExitNormal : Engine::kExitFatal) << c.lines;
  }
}

TEST_F(LayerSet, AFoundPictureKeepsItsNameAndAFailedLoadStopsTheGame) {
  std::string found, empty = "x";
  run_lines("LAYER_SET \"a\" order=1 file=\"PIC\"\nLAYER_SET \"b\" order=2 file=\"\"", 8,
            [&](Engine& engine) {
              image::ObjectTrees& trees = engine.interpreter()->trees();
              Messages& m = engine.messages();
              found = image::find_node(trees.display.top, "W0/a", image::NodeKind::kLeaf, m)
                          ->layer->image_file;
              empty = image::find_node(trees.display.top, "W0/b", image::NodeKind::kLeaf, m)
                          ->layer->image_file;
            });
  // "PIC" is resolved to the stored file name "pic.png", while an empty file name stays empty.
  EXPECT_EQ(found, "pic.png");
  EXPECT_EQ(empty, "");
  // The bytes begin like a PNG but cannot be decoded. The failed load is fatal and ends the turn
  // before `n[0] = 1`.
  add_file("bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  Result bad = run_lines("LAYER_SET \"a\" order=1 file=\"bad\"\nn[0] = 1");
  EXPECT_EQ(bad.status, Engine::kExitFatal);
  EXPECT_EQ(bad.n(0), -99) << "the command ended the turn";
}

struct PropertyCase {
  const char* lines;  // run on the leaf "a" made from an 8 x 6 picture
  const char* get;    // LAYER_GET selector(s)
  std::int64_t value;
};

TEST_F(LayerSet, PropertiesTakeTheirOperatorsAndRanges) {
  // x100 is x times 100, and writing it truncates toward zero (250 becomes 2, -350 becomes -3).
  // `/=0` and `%=` leave x unchanged. Overflow wraps, and INT64_MIN / -1 stays INT64_MIN. scale_y
  // defaults to 10000, so `-=1` gives 9999. mask_level is clamped to 0..256. blend 300 reads back
  // as 44, which is 300 - 256.
  const PropertyCase cases[] = {
      {"x=10\nLAYER_SET \"a\" x+=5", "x=1", 15},
      {"x=10\nLAYER_SET \"a\" x+=5", "x100=1", 1500},
      {"x100=250", "x=1", 2},
      {"x100=250", "x100=1", 250},
      {"x=9\nLAYER_SET \"a\" x-=4", "x=1", 5},
      {"x=9\nLAYER_SET \"a\" x*=-3", "x=1", -27},
      {"x=9\nLAYER_SET \"a\" x/=2", "x=1", 4},
      {"x=9\nLAYER_SET \"a\" x/=0", "x=1", 9},
      {"x=9\nLAYER_SET \"a\" x%=4", "x=1", 9},
      {"x=9223372036854775807\nLAYER_SET \"a\" x+=1", "x=1", INT64_MIN},
      {"x=-9223372036854775807 - 1\nLAYER_SET \"a\" x/=-1", "x=1", INT64_MIN},
      {"y=-7\nLAYER_SET \"a\" y+=2", "y=1", -5},
      {"y=-7", "y100=1", -700},
      {"y100=-350", "y=1", -3},
      {"y100=-350\nLAYER_SET \"a\" y100+=50", "y=1", -3},
      {"scale_x=200\nLAYER_SET \"a\" scale_x*=3", "scale_x=1", 600},
      {"scale_y-=1", "scale_y=1", 9999},
      {"gpu1=5 gpu2=6 gpu3=7\nLAYER_SET \"a\" gpu2+=1", "gpu2=1", 7},
      {"gpu3=-1", "gpu3=1", -1},
      {"user1=3\nLAYER_SET \"a\" user1*=4", "user1=1", 12},
      {"user2=-8\nLAYER_SET \"a\" user2/=2", "user2=1", -4},
      {"mask_level=300", "mask_level=1", 256},
      {"mask_level=-3", "mask_level=1", 0},
      {"mask_level=100\nLAYER_SET \"a\" mask_level+=20", "mask_level=1", 120},
      {"mask_softness=40", "mask_softness=1", 40},
      {"blend=7", "blend=1", 7},
      {"blend=300", "blend=1", 44},
      {"order=9\nLAYER_SET \"a\" order+=3", "order=1", 12},
      {"order=9\nLAYER_SET \"a\" order-=30", "order=1", 1},
      {"texture=1 texture_slot=2 refresh=1 capture=1", "gpu_kind=1", 0},
      {"angle_z=90 fade=999 tint_level=-5 tint_colour=99999999 flag=513 reuse_buffer=7", "exists=1",
       1},
      {"second_source=\"other\" origin_x=3 origin_y=4", "exists=1", 1},
  };
  for (const PropertyCase& c : cases) {
    const std::string lines =
        std::string("LAYER_SET \"a\" order=1 file=\"pic\"\nLAYER_SET \"a\" ") + c.lines +
        "\nLAYER_GET \"a\" result=n[0] " + c.get;
    Result r = run_lines(lines);
    EXPECT_EQ(r.message(), 0u) << c.lines;
    EXPECT_EQ(r.n(0), c.value) << c.lines << " / " << c.get;
  }
}

TEST_F(LayerSet, VisibilityAndOpacityWaitForTheNextFrame) {
  // Alpha and show changes only appear after the next frame, and until then the old values are
  // read. Within one frame, each operator applies to the value shown at the last frame, and the
  // last command wins. For example, alpha+=300, =40, -=10 over a shown 100 gives 100 - 10 = 90.
  // Alpha is clamped to 0..256, and show=257 reads back as 1.
  Result r = run_lines(R"(LAYER_SET "a" order=1 file="pic"
LAYER_SET "a" alpha=100 show=0
LAYER_GET "a" result=n[0] alpha=1
LAYER_GET "a" result=n[1] show=1
WAIT 1
LAYER_GET "a" result=n[2] alpha=1
LAYER_GET "a" result=n[3] show=1
LAYER_SET "a" alpha+=300
LAYER_SET "a" alpha=40
LAYER_SET "a" alpha-=10
WAIT 1
LAYER_GET "a" result=n[4] alpha=1
LAYER_SET "a" alpha+=1000 show=257
WAIT 1
LAYER_GET "a" result=n[5] alpha=1
LAYER_GET "a" result=n[6] show=1
LAYER_SET "a" alpha-=1000
WAIT 1
LAYER_GET "a" result=n[7] alpha=1)");
  EXPECT_EQ(r.message(), 0u);
  const std::int64_t expected[] = {256, 1, 100, 0, 90, 256, 1, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

TEST_F(LayerSet, MaskNamesTakeTheirNumber) {
  // A mask number is added to the name as ".3"; without one, the name is kept as given.
  Result r = run_lines(R"(LAYER_SET "a" order=1 file="pic" mask="fade/m" mask_number=3
LAYER_GET "a" result=s[0] mask=1
LAYER_SET "a" mask="plain"
LAYER_GET "a" result=s[1] mask=1
LAYER_GET "missing" result=s[2] mask=1)");
  EXPECT_EQ(r.text(1001, 0), "\"fade/m.3\"");
  EXPECT_EQ(r.text(1001, 1), "\"plain\"");
  EXPECT_EQ(r.text(1001, 2), "\"\"");
}

TEST_F(LayerSet, LeafResizingPadsWithOpaqueBlackOrCrops) {
  // The 8 x 6 picture grows to 12 x 10. Red stays at (7, 5), and the new column 8 and row 6 are
  // black with alpha 255. Shrinking to 3 x 2 keeps the top-left pixels.
  Result r = run_lines(R"(LAYER_SET "a" order=1 file="pic" width=12 height=10
LAYER_GET "a" result=n[0] width=1
LAYER_GET "a" result=n[1] height=1
LAYER_GET "a" result=n[2] colour=1 point_x=7 point_y=5
LAYER_GET "a" result=n[3] colour=1 point_x=8 point_y=5
LAYER_GET "a" result=n[4] colour=1 point_x=7 point_y=6
LAYER_GET "a" result=n[5] window_alpha=0 point_x=11 point_y=9
LAYER_SET "b" order=2 file="pic" width=3 height=2
LAYER_GET "b" result=n[6] width=1
LAYER_GET "b" result=n[7] colour=1 point_x=2 point_y=1)");
  EXPECT_EQ(r.message(), 0u);
  const std::int64_t expected[] = {12, 10, 0xFF0000, 0, 0, 255, 3, 0xFF0000};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

TEST_F(LayerSet, LeafResizingErrors) {
  // Giving only width, a width or height below 1, or resizing an existing leaf each give a
  // message. Sizes of 9000 and 4294967297 (2^32 + 1) give 100010 rather than wrapping. Giving
  // height alone is ignored, so the height stays at 6.
  const CreationCase cases[] = {
      {"LAYER_SET \"a\" order=1 file=\"pic\" width=12", 100243, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\"\nLAYER_SET \"a\" width=12 height=3", 100244, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\" width=0 height=3", 100243, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\" width=5 height=-1", 100243, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\" width=9000 height=3", 100010, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\" width=4 height=4294967297", 100010, -99},
      {"LAYER_SET \"a\" order=1 file=\"pic\" height=3\nLAYER_GET \"a\" result=n[0] height=1", 0, 6},
  };
  for (const CreationCase& c : cases) {
    Result r = run_lines(c.lines);
    ASSERT_FALSE(r.messages.empty() && c.message != 0) << c.lines;
    // The last shown message is compared, not the first.
    EXPECT_EQ(r.messages.empty() ? 0 : r.messages.back().number, c.message) << c.lines;
    EXPECT_EQ(r.n(0), c.n0) << c.lines;
  }
}

TEST_F(LayerSet, LayerSetsResizeWhenBothSidesArePositive) {
  // Setting one side keeps the other (70 x 40). After a side is set to 0 or below, both reads give
  // 0 until both sides are set positive again. A file for an existing set ends the run with
  // 101280.
  Result r = run_lines(R"(LAYER_SET "set/" width=50 height=40 order=1
LAYER_SET "set/" width=70
LAYER_GET "set/" result=n[0] width=1
LAYER_GET "set/" result=n[1] height=1
LAYER_SET "set/" height=0
LAYER_GET "set/" result=n[2] height=1
LAYER_SET "set/" width=-5
LAYER_GET "set/" result=n[3] width=1
LAYER_SET "set/" width=20 height=10
LAYER_GET "set/" result=n[4] width=1
LAYER_GET "set/" result=n[5] height=1
LAYER_SET "set/" file="pic")");
  const std::int64_t expected[] = {70, 40, 0, 0, 20, 10};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
  EXPECT_EQ(r.message(), 101280u) << "a file for an existing layer set";
}

TEST_F(LayerSet, AResizedLayerSetIsRecomposedAtOnce) {
  // No frame passes between the resize and the reads: the set's own pixels
  // must already hold its child.
  Result r = run_lines(R"(LAYER_SET "set/" width=20 height=20 order=1
LAYER_SET "set/c" file="pic" order=1 x=2 y=2
LAYER_SET "set/" width=30
LAYER_GET "set/" result=n[0] colour=1 point_x=3 point_y=3
LAYER_GET "set/" result=n[1] colour=1 point_x=15 point_y=15)");
  // The child at (2, 2) is 8 x 6, so it covers (3, 3) but not (15, 15).
  EXPECT_EQ(r.n(0), 0xFF0000) << "the child's red";
  EXPECT_EQ(r.n(1), 0) << "cleared where no child is";
}

TEST_F(LayerSet, TheCaptureLayerIsSetClearedAndForgottenOnDelete) {
  struct Case {
    const char* lines;
    bool captured;
  };
  // capture=1 and capture=2 both leave the capture layer set, while capture=0 and deleting the
  // layer clear it.
  const Case cases[] = {
      {"LAYER_SET \"a\" order=1 file=\"pic\" capture=1", true},
      {"LAYER_SET \"a\" order=1 file=\"pic\" capture=1\nLAYER_SET \"a\" capture=0", false},
      {"LAYER_SET \"a\" order=1 file=\"pic\" capture=1\nLAYER_SET \"a\" capture=2", true},
      {"LAYER_SET \"a\" order=1 file=\"pic\" capture=1\nLAYER_DELETE \"a\"", false},
  };
  for (const Case& c : cases) {
    bool captured = false;
    run_lines(c.lines, 8, [&](Engine& engine) {
      captured = engine.interpreter()->trees().links.capture_layer != nullptr;
    });
    EXPECT_EQ(captured, c.captured) << c.lines;
  }
}

TEST_F(LayerSet, AlphaFromCopiesTheBlueChannel) {
  // The mask's blue byte 0x4C becomes a's alpha, while a missing source leaves the alpha at 255. A
  // 4 x 6 mask for an 8 x 6 leaf shows a message with number 0 and the size text, and ends the run
  // before `n[0] = 1`.
  add_file("mask.png", solid_png(8, 6, 0x00004CFF));
  add_file("small.png", solid_png(4, 6, 0x00004CFF));
  Result r = run_lines(R"(LAYER_SET "m" order=1 file="mask"
LAYER_SET "a" order=2 file="pic" alpha_from="m"
LAYER_GET "a" result=n[0] window_alpha=0 point_x=3 point_y=3
LAYER_SET "b" order=3 file="pic" alpha_from="nothing"
LAYER_GET "b" result=n[1] window_alpha=0 point_x=3 point_y=3)");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 0x4C);
  EXPECT_EQ(r.n(1), 255);
  Result mismatch = run_lines(R"(LAYER_SET "m" order=1 file="small"
LAYER_SET "a" order=2 file="pic" alpha_from="m"
n[0] = 1)");
  ASSERT_FALSE(mismatch.messages.empty());
  EXPECT_EQ(mismatch.messages[0].number, 0u);
  EXPECT_NE(mismatch.messages[0].text.find("サイズが異なります"), std::string::npos);
  EXPECT_EQ(mismatch.n(0), -99);
}

}  // namespace
}  // namespace mireta::testing
