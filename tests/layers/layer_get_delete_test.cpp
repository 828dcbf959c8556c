// LAYER_GET: each readable property, selector precedence, pixels at layer
// and window points, opaque edges, missing layers; LAYER_DELETE of leaves
// and layer sets.
#include "layer_game.h"

namespace mireta::testing {
namespace {

// `n` is variable 1000, `s` is 1001 and `r` is 1002 in the dump; -99 marks lines that never ran.
constexpr const char* kVars =
    "GLOBAL INT n[40] = -99\nGLOBAL STR s[4] = \"x\"\nGLOBAL REAL r = -99\n";

class LayerGetDelete : public LayerGame {
 protected:
  void SetUp() override {
    LayerGame::SetUp();
    // 6 x 5, transparent but for an opaque block at columns 2-3, rows 1-3,
    // whose pixel (3, 2) is green.
    image::fixtures::PngSpec spec{6, 5, 6, 8, {}};
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool block = x >= 2 && x <= 3 && y >= 1 && y <= 3;
        const bool green = x == 3 && y == 2;
        // Samples are R, G, B, A. Non-green pixels are 200, 10, 20 (read back as 0xC80A14), and
        // only the block is opaque.
        const std::uint8_t px[4] = {std::uint8_t(green ? 0 : 200), std::uint8_t(green ? 255 : 10),
                                    std::uint8_t(green ? 0 : 20), std::uint8_t(block ? 255 : 0)};
        spec.samples.insert(spec.samples.end(), px, px + 4);
      }
    add_file("shape.png", image::fixtures::write_png(spec));
  }
  Result run_lines(const std::string& lines) {
    return run("*SYSTEM_START\n" + lines + "\nWAIT 1\nQUIT\n", kVars);
  }
};

struct GetCase {
  const char* get;
  std::int64_t value;
};

TEST_F(LayerGetDelete, EachReadablePropertyAndTheFirstSelectorGivenDecides) {
  // g/a sits at (5, 6) inside g/ at (10, 20), so it lies at (15, 26) in the window. The WAIT lets
  // alpha and show take effect before they are read.
  const std::string setup = R"(LAYER_SET "g/" width=100 height=80 order=1 x=10 y=20
LAYER_SET "g/a" order=4 file="shape" x=5 y=6 alpha=77 show=1 mask_level=90 mask_softness=3
LAYER_SET "g/a" blend=2 scale_x=150 scale_y=250 gpu1=11 gpu2=12 gpu3=13 user1=21 user2=22
WAIT 1
)";
  const GetCase cases[] = {
      {"exists=1", 1},
      {"show=1", 1},
      {"alpha=1", 77},
      {"mask_level=1", 90},
      {"mask_softness=1", 3},
      {"x=1", 5},
      {"y=1", 6},
      {"order=1", 4},
      {"blend=1", 2},
      {"width=1", 6},
      {"height=1", 5},
      {"x100=1", 500},
      {"y100=1", 600},
      {"scale_x=1", 150},
      {"scale_y=1", 250},
      {"gpu1=1", 11},
      {"gpu2=1", 12},
      {"gpu3=1", 13},
      {"gpu_kind=1", 0},
      {"user1=1", 21},
      {"user2=1", 22},
      {"", 0},
      {"k8=1", 0},
      {"width=1 exists=1", 1},
      {"width=1 x=1", 5},
      {"user2=1 blend=1", 2},
      {"order=1 alpha=1", 77},
      // A point of the layer: 0xRRGGBB, or -1 outside.
      {"colour=1 point_x=3 point_y=2", 0x00FF00},
      {"colour=1 point_x=2 point_y=2", 0xC80A14},
      {"colour=1 point_x=6 point_y=2", -1},
      {"colour=1 point_x=-1 point_y=0", -1},
      // Window points: the layer lies at (15, 26) in the window.
      {"window_colour=0 point_x=18 point_y=28", 0x00FF00},
      {"window_alpha=0 point_x=18 point_y=28", 255},
      {"window_alpha=0 point_x=15 point_y=26", 0},
      {"window_pixel=0 point_x=18 point_y=28", 0xFF00FF00},
      {"window_colour=0 point_x=14 point_y=28", -1},
      {"window_colour=4 point_x=18 point_y=28", -1},
      {"window_colour=-1 point_x=18 point_y=28", -1},
      // Opaque edges: top, bottom, left, right; another side gives 0.
      {"edge=1 point_x=1", 1},
      {"edge=1 point_x=2", 3},
      {"edge=1 point_x=3", 2},
      {"edge=1 point_x=4", 3},
      {"edge=1 point_x=5", 0},
  };
  for (const GetCase& c : cases) {
    Result r = run_lines(setup + "LAYER_GET \"g/a\" result=n[0] " + c.get);
    EXPECT_EQ(r.message(), 0u) << c.get;
    EXPECT_EQ(r.n(0), c.value) << c.get;
  }
}

// A desktop whose cursor rests at (x, y) over the main window, a view of
// the game's own size.
class CursorVideo final : public platform::Video {
 public:
  // Each event pump sends one motion event to (x, y), so the cursor stays there for the whole run.
  CursorVideo(int x, int y) : x_(x), y_(y) {}
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override {
    if (handler_) handler_({platform::InputEvent::Kind::kMotion, 0, false, x_, y_, 0});
    return !closing_;
  }
  // Only a close request for window 0 stops the event loop.
  void post_close_request(int window) override { closing_ = closing_ || window == 0; }
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  bool open_window(int, const platform::WindowSpec&) override { return true; }
  bool view_size(int index, int& w, int& h) override {
    w = 320;
    h = 240;
    return index == 0;
  }
  void set_input_handler(platform::InputHandler handler) override { handler_ = std::move(handler); }

 private:
  platform::InputHandler handler_;
  int x_, y_;
  bool closing_ = false;
};

// WAIT 2 lets the pumped cursor motion reach the game before the reads. A given point_x or point_y
// replaces only that coordinate of the cursor position.
TEST_F(LayerGetDelete, WindowPointsAreTheCursorUnlessAKeywordReplacesACoordinate) {
  // The layer lies at (15, 26) in the window; the cursor rests on its green
  // pixel (3, 2).
  const std::string lines = R"(LAYER_SET "g/" width=100 height=80 order=1 x=10 y=20
LAYER_SET "g/a" order=4 file="shape" x=5 y=6
WAIT 2
LAYER_GET "g/a" result=n[0] window_colour=0
LAYER_GET "g/a" result=n[1] window_alpha=0 point_x=15
LAYER_GET "g/a" result=n[2] window_colour=0 point_y=100)";
  video = std::make_unique<CursorVideo>(18, 28);
  Result r = run_lines(lines);
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 0x00FF00) << "the cursor's pixel";
  EXPECT_EQ(r.n(1), 0) << "(15, 28): the layer's transparent left column";
  EXPECT_EQ(r.n(2), -1) << "(18, 100) is below the layer";
}

TEST_F(LayerGetDelete, MissingLayersClearTheVariableAndTransparentLayersHaveNoEdge) {
  // A missing layer clears the result to the empty value of its type: 0, "" or 0.0. A layer made
  // with an empty file is 1 x 1 and fully transparent, so its edge query gives -1, unlike the 0
  // returned for an invalid side.
  Result r = run_lines(R"(LAYER_GET "none" result=n[0] width=1
LAYER_GET "none" result=s[0] width=1
LAYER_GET "none" result=r width=1
LAYER_SET "t" order=1 file=""
LAYER_GET "t" result=n[1] edge=1 point_x=1
LAYER_GET "t" result=r width=1
LAYER_SET "w" order=2 file="shape" x=3
LAYER_GET "w" result=n[2])");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 0);
  EXPECT_EQ(r.text(1001, 0), "\"\"");
  EXPECT_EQ(r.n(1), -1);
  // The real `r` was overwritten by the 1 x 1 layer's width.
  EXPECT_EQ(r.text(1002), "1");
  EXPECT_EQ(r.n(2), 0);
}

TEST_F(LayerGetDelete, ALocalPointNeedsBothCoordinates) {
  // A colour query missing either coordinate ends the run with 101295, leaving n[0] at -99.
  for (const char* get : {"colour=1 point_x=1", "colour=1 point_y=1", "colour=1"}) {
    Result r = run_lines(std::string("LAYER_SET \"a\" order=1 file=\"shape\"\n") +
                         "LAYER_GET \"a\" result=n[0] " + get);
    EXPECT_EQ(r.message(), 101295u) << get;
    EXPECT_EQ(r.n(0), -99) << get;
  }
}

TEST_F(LayerGetDelete, DeletingLeavesAndLayerSets) {
  // Deleting names that do not exist shows no message. Deleting g/ takes its children with it, so
  // recreating g/ does not bring back g/in/ or g/b. Deleting ":W0/" leaves it in place.
  Result r = run_lines(R"(LAYER_DELETE "nothing"
LAYER_DELETE "nothing" number=3
LAYER_DELETE "none/"
LAYER_SET "g/" width=40 height=40 order=1
LAYER_SET "g/in/" width=20 height=20 order=1
LAYER_SET "g/in/leaf" order=1 file="shape"
LAYER_SET "g/b" order=2 file="shape"
LAYER_SET "k" number=2 order=3 file="shape"
LAYER_DELETE "k" number=2
LAYER_GET "k.2" result=n[0] exists=1
LAYER_DELETE "g/"
LAYER_GET "g/" result=n[1] exists=1
LAYER_SET "g/" width=10 height=10 order=1
LAYER_GET "g/in/" result=n[2] exists=1
LAYER_GET "g/b" result=n[3] exists=1
LAYER_DELETE ":W0/"
LAYER_GET ":W0/" result=n[4] exists=1)");
  EXPECT_EQ(r.message(), 0u);
  const std::int64_t expected[] = {0, 0, 0, 0, 1};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i), expected[i]) << i;
}

}  // namespace
}  // namespace mireta::testing
