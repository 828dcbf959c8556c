// WINDOW_SET, WINDOW_HIDE and WINDOW_GET against a recording desktop: the
// creation of sub-windows, each step and its fixed order, the refusals, the
// window shape and the drag layer, and what WINDOW_GET reads back.
#include "desktop/desktop_game.h"

namespace mireta::testing {
namespace {

// Adds one helper to the desktop game fixture for reading the recording desktop's call log.
class WindowCommands : public DesktopGame {
 protected:
  // The recorded calls from the first that starts with `from` on.
  std::vector<std::string> calls_from(const std::string& from) {
    // Takes the recorded calls once and filters them into `out`.
    std::vector<std::string> all = desk->taken(), out;
    bool on = false;
    for (const std::string& c : all) {
      // rfind at position 0 is a prefix test, and `on` latches: once a call starts with `from`,
      // every later call is kept as well, whatever it starts with.
      on = on || c.rfind(from, 0) == 0;
      // The cursor filter applies on both sides of the latch, so cursor calls are dropped wherever
      // they fall.
      if (on && c.rfind("cursor", 0) != 0) out.push_back(c);  // the exit shows the cursor
    }
    // If no call starts with `from` the result is empty, which is what the refused creation below
    // relies on.
    return out;
  }
};

TEST_F(WindowCommands, ANewSubWindowNeedsATitleAndOpensAt128By128Shown) {
  // Window 2 does not exist yet and this line gives no title, so the command is refused with
  // 101320 and nothing is opened.
  Result r = run_lines("WINDOW_SET window=2 x=5");
  EXPECT_EQ(r.message(), 101320u);
  EXPECT_TRUE(calls_from("open").empty());

  // A fresh recording desktop, so the second run's log holds only its own calls; the later tests
  // reset it the same way for each case.
  desk = std::make_shared<RecordingVideo::Shared>();
  // An empty title is enough to create window 2; the three reads ask its width, its visibility and
  // whether window 3 exists.
  r = run_lines(
      "WINDOW_SET window=2 title=\"\"\nWINDOW_GET window=2 result=n[0] width=1\n"
      "WINDOW_GET window=2 result=n[1] show=1\nWINDOW_GET window=3 result=n[2] exists=1");
  EXPECT_EQ(r.message(), 0u);
  // Creation records open with the 128x128 default, then show, then title, in that order.
  EXPECT_EQ(calls_from("open"),
            (std::vector<std::string>{"open 2 128x128  ", "show 2", "title 2  "}));
  EXPECT_EQ(r.n(0), 128);
  EXPECT_EQ(r.n(1), 1);
  EXPECT_EQ(r.n(2), 0);  // never created: 0 whatever was asked
}

TEST_F(WindowCommands, TheStepsRunInTheirFixedOrderWhateverTheScriptsOrder) {
  // The first line creates window 1; the second lists its keys scrambled, so the recorded order
  // can only come from the command's own sequence.
  Result r = run_lines(
      "WINDOW_SET window=1 title=\"t\"\n"
      "WINDOW_SET window=1 sizing_border=1 show_state=2 foreground=1 flash=3 stacking=0 y=7 "
      "x=6 show=0 title=\"u\" width=200");
  EXPECT_EQ(r.message(), 0u);
  // Starting at the resize skips the creation calls of the first line. The order is size, title,
  // visibility, position, stacking, flash, activation, show state and border, and stacking=0 alone
  // gives two calls, not-topmost then top.
  EXPECT_EQ(calls_from("resize 1"),
            (std::vector<std::string>{"resize 1 200x128", "title 1 u", "hide 1", "move 1 6,7",
                                      "stack 1 not-topmost", "stack 1 top", "flash 1", "activate 1",
                                      "minimise 1", "resizable 1 1"}));
}

TEST_F(WindowCommands, RefusedValuesStopTheCommandWithTheirMessages) {
  struct Case {
    const char* line;
    std::uint32_t message;
  };
  // 101310 is an out-of-range stacking or close_state on window 0, 101000 a window number outside
  // the accepted range (4, 2^32 and -1), 101330 hiding window 0 and 101250 a layer name that does
  // not resolve. The same out-of-range values on window 1 pass, as does WINDOW_HIDE with no
  // window.
  const Case cases[] = {
      {"WINDOW_SET window=0 stacking=3", 101310},
      {"WINDOW_SET window=0 close_state=3", 101310},
      {"WINDOW_SET window=4 title=\"t\"", 101000},
      {"WINDOW_SET window=4294967296 title=\"t\"", 101000},
      {"WINDOW_GET window=-1 result=n[0] exists=1", 101000},
      {"WINDOW_HIDE window=0", 101330},
      {"WINDOW_SET window=1 title=\"t\" stacking=3 close_state=3", 0},
      {"WINDOW_HIDE", 0},
      {"WINDOW_SET window=1 title=\"t\" layer_set=\"nothing/\"", 101250},
      {"WINDOW_SET window=0 drag=\"nothing\"", 101250},
  };
  for (const Case& c : cases) {
    desk = std::make_shared<RecordingVideo::Shared>();
    Result r = run_lines(c.line);
    EXPECT_EQ(r.message(), c.message) << c.line;
    // A refusal leaves status 3; success leaves status 0.
    EXPECT_EQ(r.status, c.message == 0 ? 0 : 3) << c.line;
  }
}

TEST_F(WindowCommands, ShowStatesRestoreMinimiseOrHide) {
  struct Case {
    int value;
    std::vector<std::string> calls;
  };
  // 0 restores, 2 only minimises, 1 and 3 minimise and then hide, and -1 records no call.
  const Case cases[] = {{0, {"restore 1"}},
                        {1, {"minimise 1", "hide 1"}},
                        {2, {"minimise 1"}},
                        {3, {"minimise 1", "hide 1"}},
                        {-1, {}}};
  for (const Case& c : cases) {
    desk = std::make_shared<RecordingVideo::Shared>();
    // Every expected list holds only show-state calls, so the trailing alpha line adds nothing to
    // the log.
    run_lines("WINDOW_SET window=1 title=\"t\"\nWINDOW_SET window=1 show_state=" +
              std::to_string(c.value) + "\nWINDOW_SET window=1 alpha=1");
    std::vector<std::string> got;
    // Starting at the title call and dropping it leaves only what the show_state line recorded.
    for (const std::string& call : calls_from("title 1"))
      if (call != "title 1 t") got.push_back(call);
    EXPECT_EQ(got, c.calls) << c.value;
  }
}

TEST_F(WindowCommands, SizeChangesAreIgnoredInFullScreenAndAZeroGameSizeIsNotFitted) {
  // The first line's width=0 records no resize, so the first resize in the log comes from the
  // third line. The fourth line fits 300 wide against 100x50, giving a height of 300 * 50 / 100 =
  // 150.
  Result r = run_lines(
      "WINDOW_SET window=1 title=\"t\" width=0 height=50\n"
      "WINDOW_SET window=1 fit_width=300 fit_height=300\n"
      "WINDOW_SET window=1 width=100 height=50\n"
      "WINDOW_SET window=1 fit_width=300\n"
      "WINDOW_SET window=1 screen_mode=1");
  EXPECT_EQ(r.message(), 0u);
  // No fit of a 0-wide window; the fit keeps the aspect of 100 x 50; screen
  // modes belong to the main window only.
  EXPECT_EQ(calls_from("resize"),
            (std::vector<std::string>{"resize 1 100x50", "resize 1 300x150"}));
}

TEST_F(WindowCommands, WindowGetReadsBackAndItsPositionKeepsTheLastX) {
  // The recording desktop reports the frame at (30, 40), which is what the x and y reads return.
  desk->frame_x = 30;
  desk->frame_y = 40;
  // Reads go into a text slot s[0], number slots n[...] and `r`. The last line stores a number
  // into a text variable, which gives the message checked at the end.
  Result r = run_lines(
      "WINDOW_SET window=1 title=\"abc\" alpha=77\n"
      "WINDOW_GET window=1 result=s[0] title=1\n"
      "WINDOW_GET window=1 result=n[0] title=1\n"
      "WINDOW_GET window=1 result=n[1] alpha=1 show=1\n"
      "WINDOW_GET window=1 result=n[2] x=1\n"
      "WINDOW_GET window=1 result=r y=1\n"
      "WINDOW_SET window=1 y=5\n"
      "WINDOW_GET window=0 result=n[3] exists=1\n"
      "WINDOW_GET window=1 result=n[4]\n"
      "WINDOW_GET window=1 result=s[1] alpha=1");
  // The title reads back with its quotes.
  EXPECT_EQ(r.text(1001, 0), "\"abc\"");
  EXPECT_EQ(r.n(0), -99);  // a title only goes into a text variable
  EXPECT_EQ(r.n(1), 77);   // the first selector present decides
  EXPECT_EQ(r.n(2), 30);
  EXPECT_EQ(r.text(1002), "40");
  // Setting only y keeps the x taken from the frame, 30, so the move goes to 30,5.
  EXPECT_TRUE(desk->contains("move 1 30,5"));
  // Window 0 exists even though the script never created it.
  EXPECT_EQ(r.n(3), 1);
  EXPECT_EQ(r.n(4), -99);           // no selector: nothing stored
  EXPECT_EQ(r.message(), 101140u);  // a number into a text variable
}

TEST_F(WindowCommands, AShapeTakesTheNonBlackRunsAndAShapeThatFailsEndsTheTurn) {
  // 4 x 2: black but for one white pixel in each row.
  image::fixtures::PngSpec spec{4, 2, 6, 8, {}};
  // Samples are laid out row by row, so index 1 is pixel (1,0) and index 6 is pixel (2,1).
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t v = (i == 1 || i == 6) ? 255 : 0;
    spec.samples.insert(spec.samples.end(), {v, v, v, 255});
  }
  add_file("shape.png", image::fixtures::write_png(spec));
  Result r = run_lines(
      "LAYER_SET \"s\" file=\"shape\" order=1\n"
      "WINDOW_SET window=0 shape=\"s\" foreground=1");
  EXPECT_EQ(r.message(), 0u);
  // Each white pixel becomes one one-pixel rectangle: (1,0) gives {1, 0, 2, 1} and (2,1) gives {2,
  // 1, 3, 2}. The black pixels give none.
  EXPECT_EQ(desk->region, (std::vector<platform::ShapeRect>{{1, 0, 2, 1}, {2, 1, 3, 2}}));
  EXPECT_TRUE(desk->contains("activate 0"));

  desk = std::make_shared<RecordingVideo::Shared>();
  // The desktop now fails to apply the region. The command still reports no message and status 0,
  // but the turn ends before the foreground step.
  desk->region_works = false;
  r = run_lines(
      "LAYER_SET \"s\" file=\"shape\" order=1\n"
      "WINDOW_SET window=0 shape=\"s\" foreground=1");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(desk->contains("activate 0"));
}

TEST_F(WindowCommands, AnEmptyLayerSetIsRefusedAndADeletedDragLayerIsForgotten) {
  // A 0x0 layer set shown on window 0 produces exactly one message box, checked by its text. The
  // third line assigns n[0] only if the script carries on past it.
  Result r = run_lines(
      "LAYER_SET \"empty/\" width=0 height=0 order=1\n"
      "WINDOW_SET window=0 layer_set=\"empty/\"\nn[0] = 1");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text,
            "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。");
  EXPECT_EQ(r.n(0), -99);  // the program ends with the box

  add_file("dot.png", solid_png(2, 2, 0xFFFFFFFF));
  bool set = false, cleared = false;
  // Reads the drag layer link from the interpreter's trees: it is non-null after WINDOW_SET drag
  // and null once the layer is deleted.
  auto drag_layer = [](Engine& e) { return e.interpreter()->trees().links.drag_layer; };
  // The callback inspects the engine after the run and records whether a drag layer is linked.
  r = run_lines("LAYER_SET \"d\" file=\"dot\" order=1\nWINDOW_SET window=0 drag=\"d\"", 8,
                [&](Engine& e) { set = drag_layer(e) != nullptr; });
  EXPECT_TRUE(set);
  // Same setup plus LAYER_DELETE: the link must be cleared, not left pointing at the deleted
  // layer.
  r = run_lines(
      "LAYER_SET \"d\" file=\"dot\" order=1\nWINDOW_SET window=0 drag=\"d\"\n"
      "LAYER_DELETE \"d\"",
      8, [&](Engine& e) { cleared = drag_layer(e) == nullptr; });
  EXPECT_EQ(r.message(), 0u);
  EXPECT_TRUE(cleared);
}

// A left press over the drag layer moves the window unless the pixel under
// it is pure black; a press elsewhere moves nothing.
TEST_F(WindowCommands, APressOnTheDragLayerMovesTheWindowOnlyOverAPixelThatIsNotBlack) {
  using Kind = platform::InputEvent::Kind;
  add_file("white.png", solid_png(40, 40, 0xFFFFFFFF));
  add_file("black.png", solid_png(40, 40, 0x000000FF));
  struct Case {
    const char* file;
    int x, y;
    bool dragged;
  };
  // The drag layer is 40x40 at (10,10), so it covers 10..49 both ways: (11,12) is on it, x=9 lies
  // just left of it, and y=50 lies just below it.
  const Case cases[] = {{"white", 11, 12, true},
                        {"white", 9, 12, false},
                        {"white", 11, 50, false},
                        {"black", 11, 12, false}};
  for (const Case& c : cases) {
    desk = std::make_shared<RecordingVideo::Shared>();
    // Three motions to the case's point come first, then a press and a release of button 1, so the
    // press happens where the motion left the pointer.
    const platform::InputEvent at{Kind::kMotion, 0, false, c.x, c.y, 0};
    desk->input = {
        at, at, at, {Kind::kButton, 1, true, 0, 0, 0}, {Kind::kButton, 1, false, 0, 0, 0}};
    // A 320x240 set shown on window 0 holds the drag layer at (10,10); WAIT 10 lets the queued
    // input be handled.
    Result r = run_lines(std::string("LAYER_SET \"w/\" width=320 height=240 order=1\n"
                                     "LAYER_SET \"w/d\" file=\"") +
                             c.file +
                             "\" order=1 x=10 y=10\n"
                             "WINDOW_SET window=0 layer_set=\"w/\" drag=\"w/d\"\nWAIT 10",
                         16);
    EXPECT_EQ(r.message(), 0u) << c.file << " " << c.x;
    // drag 0 is recorded only when the press hits a non-black pixel of the drag layer.
    EXPECT_EQ(desk->contains("drag 0"), c.dragged) << c.file << " " << c.x;
  }
}

}  // namespace
}  // namespace mireta::testing
