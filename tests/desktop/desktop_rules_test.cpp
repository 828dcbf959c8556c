// The pure rules behind the window, cursor and menu commands: the window
// shape's runs, the drag layer's press test, the cursor's auto-hide and the
// menus built from the menu tree.
#include <gtest/gtest.h>

#include <deque>

#include "commands/menu_model.h"
#include "image/object_node.h"
#include "input/cursor_state.h"
#include "input/input_table.h"
#include "input/window_shape.h"

namespace mireta::testing {
namespace {

using platform::ShapeRect;

// Builds a w x h picture of 4-byte pixels, each set to fill with its low byte first; the size w *
// h * 4 is computed in int before widening.
std::vector<std::uint8_t> picture(int w, int h, std::uint32_t fill = 0) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < px.size(); i += 4)
    for (int b = 0; b < 4; ++b) px[i + b] = static_cast<std::uint8_t>(fill >> (8 * b));
  return px;
}

// Writes one pixel at (x, y) of a picture w pixels wide, low byte first, with no bounds check on x
// or y.
void put(std::vector<std::uint8_t>& px, int w, int x, int y, std::uint32_t bgra) {
  for (int b = 0; b < 4; ++b)
    px[static_cast<std::size_t>((y * w + x) * 4 + b)] = static_cast<std::uint8_t>(bgra >> (8 * b));
}

// Only the alpha byte of a pixel is ignored: 0xFF000000 is black, while 0x00000001 has alpha 0 and
// a first byte of 1, so it counts as inside.
TEST(WindowShape, OnlyNonBlackRunsOfEachRowRemainAndAlphaIsIgnored) {
  auto px = picture(6, 2, 0xFF000000);  // opaque black
  put(px, 6, 1, 0, 0xFF0000FF);
  put(px, 6, 2, 0, 0x00000001);  // transparent but not black: inside
  put(px, 6, 5, 0, 0xFF010000);
  put(px, 6, 0, 1, 0x00FFFFFF);
  std::vector<ShapeRect> rects;
  ASSERT_TRUE(input::build_shape_runs(px.data(), 6, 2, rects));
  // Rects are {left, top, right, bottom} with exclusive ends: row 0 has pixels 1 and 2 inside,
  // giving {1, 0, 3, 1}, then pixel 5 alone; row 1 has pixel 0 alone.
  const std::vector<ShapeRect> want = {{1, 0, 3, 1}, {5, 0, 6, 1}, {0, 1, 1, 2}};
  EXPECT_EQ(rects, want);
}

TEST(WindowShape, TheTwoThousandthRunFailsTheShape) {
  // Alternate pixels: 2 runs per 4 pixels of a row.
  auto build = [](int runs) {
    // Every even pixel is white and every odd one black, so the row holds exactly `runs` runs of
    // one pixel each.
    const int w = 2 * runs;
    auto px = picture(w, 1);
    for (int i = 0; i < runs; ++i) put(px, w, 2 * i, 0, 0xFFFFFFFF);
    std::vector<ShapeRect> rects;
    const bool ok = input::build_shape_runs(px.data(), w, 1, rects);
    return std::make_pair(ok, rects.size());
  };
  EXPECT_EQ(build(1999), std::make_pair(true, std::size_t{1999}));
  // A failed build leaves rects empty rather than holding the 1999 runs found before the limit.
  EXPECT_EQ(build(2000), std::make_pair(false, std::size_t{0}));
}

TEST(DragLayer, APressStartsADragOnlyOverANonBlackPixelInsideTheLayer) {
  // A 4 x 2 layer at (10, 20) in the window: black but for (1, 1).
  auto px = picture(4, 2);
  // 0x00000100 sets only the second byte, which is enough to make the pixel non-black even though
  // its alpha is 0.
  put(px, 4, 1, 1, 0x00000100);
  struct Case {
    int x, y;
    bool hit;
  };
  // The press must also lie within the layer's own size (the window code's
  // first test), so only layers near the corner can be hit at all.
  EXPECT_FALSE(input::drag_hit(11, 21, 10, 20, 4, 2, px.data()));
  // (0, 0) and (2, 1) are black pixels inside the layer; -1 and 4 are just outside the width on
  // either side.
  const Case cases[] = {{1, 1, true}, {0, 0, false}, {2, 1, false}, {-1, 1, false}, {4, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(input::drag_hit(c.x, c.y, 0, 0, 4, 2, px.data()), c.hit) << c.x << "," << c.y;
  // Without a picture, no press starts a drag.
  EXPECT_FALSE(input::drag_hit(1, 1, 0, 0, 4, 2, nullptr));
}

// Each frame builds a new input table, so entries are held only in the frame that lists them;
// state, visible and pending persist from frame to frame.
class AutoHide : public ::testing::Test {
 protected:
  input::CursorChange frame(std::uint32_t now, std::deque<int> held = {}) {
    input::InputTable table;
    for (int e : held) {
      table.set_raw(e, true);
      // Each held entry is set raw and then passed through run_edge before the update reads the
      // table.
      table.run_edge(e);
    }
    input::AutoHideInputs in;
    // now and frame_time are the same, so each call stands for one frame at a single time stamp.
    in.now = in.frame_time = now;
    // The flags are built from the fixture's visible and pending, and the update changes visible
    // through them, as the check after the hide shows.
    return input::update_cursor_auto_hide(state, {visible, pending}, table, in);
  }
  input::CursorState state;
  std::uint8_t visible = 1, pending = 0;
};

// Input table entries used by these tests.
constexpr int kAnyKey = 0, kLeftButton = 1, kWheel = 5, kMoved = 7;
using Change = input::CursorChange;

// The key at 1016 arms the countdown; at 3516 exactly 2500 has passed and nothing happens, while
// at 3517 (2501) the cursor hides.
TEST_F(AutoHide, AKeyArmsTheCountdownAndTheCursorHidesOnceTheDelayPassed) {
  EXPECT_EQ(frame(1000), Change::kNone);
  EXPECT_EQ(frame(1016, {kAnyKey}), Change::kNone);
  EXPECT_EQ(frame(3516), Change::kNone);  // exactly the delay: not yet
  EXPECT_EQ(frame(3517), Change::kHide);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(frame(3533), Change::kNone);  // hidden once
  // Mouse movement shows the cursor and also disarms the countdown.
  EXPECT_EQ(frame(3549, {kMoved}), Change::kShow);
  EXPECT_EQ(state.hide_armed, 0);
}

TEST_F(AutoHide, EachRevealSwitchDecidesWhetherItsMouseActivityShowsTheCursor) {
  struct Case {
    std::uint8_t input::CursorState::*reveal;
    int entry;
  };
  const Case cases[] = {{&input::CursorState::reveal_on_move, kMoved},
                        {&input::CursorState::reveal_on_click, kLeftButton},
                        {&input::CursorState::reveal_on_wheel, kWheel}};
  for (const Case& c : cases) {
    for (std::uint8_t on : {0, 1}) {
      // State and visibility are reset for every case so a hide from the previous case cannot
      // carry over.
      state = {};
      visible = 1;
      state.*c.reveal = on;
      frame(0, {kAnyKey});
      // The key at time 0 armed the countdown, and 5000 is past the delay, so every case begins
      // hidden.
      ASSERT_EQ(frame(5000), Change::kHide);
      EXPECT_EQ(frame(5016, {c.entry}), on ? Change::kShow : Change::kNone) << c.entry;
    }
  }
}

// The third argument picks the request: 0 hides and turns auto-hide off, 2 shows with auto-hide
// still off, 1 turns auto-hide back on.
TEST_F(AutoHide, ScriptRequestsHideShowAndTurnAutoHideOff) {
  const input::CursorFlags flags{visible, pending};
  input::request_cursor_visibility(state, flags, 0);
  // The hide request takes effect on the next frame even with movement and a click in that same
  // frame.
  EXPECT_EQ(frame(0, {kMoved, kLeftButton}), Change::kHide);
  EXPECT_EQ(frame(16, {kMoved}), Change::kNone);  // auto-hide is off: stays hidden
  input::request_cursor_visibility(state, flags, 2);
  EXPECT_EQ(frame(32, {kAnyKey}), Change::kShow);
  EXPECT_EQ(frame(9000), Change::kNone);  // no countdown without auto-hide
  // Turning auto-hide on changes no visibility by itself; with no key since then, 9016 passes
  // without change.
  input::request_cursor_visibility(state, flags, 1);
  EXPECT_EQ(state.auto_hide, 1);
  EXPECT_EQ(frame(9016), Change::kNone);
}

// Each added node is owned through a unique_ptr, so references to earlier nodes stay valid as the
// vector grows; top is the root and has no menu text.
class MenuTree : public ::testing::Test {
 protected:
  image::ObjectNode& add(image::ObjectNode& parent, const std::string& name, bool group,
                         std::string text, std::int64_t key = 1) {
    nodes.push_back(std::make_unique<image::ObjectNode>());
    image::ObjectNode& n = *nodes.back();
    n.name = name;
    n.is_group = group ? 1 : 0;
    // Every node here gets key 1, and the entries below still come out in the order the nodes were
    // added.
    image::insert_child(parent, n, key);
    items.attach(n, std::move(text));
    return n;
  }
  image::ObjectNode top;
  std::vector<std::unique_ptr<image::ObjectNode>> nodes;
  commands::MenuItems items;
};

TEST_F(MenuTree, ABuildTakesEachItemsStateAndGroupsWithChildrenOpenSubmenus) {
  add(top, "a", false, "Open");
  // The id needs more than 32 bits; the built entry keeps only the low 32 bits, 0x34567890.
  items.find(*top.last_child)->command_id = 0x1234567890;
  // Empty text makes the entry a separator, which is also greyed.
  add(top, "sep", false, "");
  add(top, "hidden", false, "Gone");
  // A hidden item is left out entirely, so seven children give six entries and "Grey" moves to
  // index 2.
  items.find(*top.last_child)->shown = 0;
  add(top, "grey", false, "Grey");
  items.find(*top.last_child)->enabled = 0;
  add(top, "check", false, "Check");
  items.find(*top.last_child)->checked = 1;
  add(top, "empty", true, "Plain");
  image::ObjectNode& sub = add(top, "sub", true, "More");
  items.find(add(sub, "x", false, "X"))->command_id = 7;
  commands::MenuSet set;
  ASSERT_TRUE(commands::build_menu_bar(set, top, items));
  const auto& e = set.menus[0].entries;
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].id, 0x34567890u);
  EXPECT_TRUE(e[1].separator && e[1].grey);
  EXPECT_EQ(e[2].text, "Grey");
  EXPECT_TRUE(e[2].grey);
  EXPECT_TRUE(e[3].checked);
  EXPECT_EQ(e[4].submenu, -1);  // a group without children is a plain item
  EXPECT_EQ(e[5].submenu, 1);
  EXPECT_EQ(set.menus[1].entries.at(0).id, 7u);
  // filled counts the menus used: the bar as menu 0 and the submenu of "sub" as menu 1.
  EXPECT_EQ(set.filled, 2u);
}

TEST_F(MenuTree, APopUpHoldsItsItemsUnderTheContainerAndTooManyMenusFailTheBuild) {
  // A chain of nested groups: each level takes one menu of the set.
  image::ObjectNode* level = &top;
  // With top, 125 nested groups and one leaf, the pop-up needs 127 menus: menu 0 for the container
  // entry, menu 1 for top's children, then one for each of the other 124 groups plus the deepest
  // group.
  for (int depth = 0; depth < 125; ++depth) level = &add(*level, "g", true, "G");
  add(*level, "leaf", false, "Leaf");
  commands::MenuSet set;
  EXPECT_TRUE(commands::build_popup(set, top, items));  // menus 0-126
  EXPECT_EQ(set.menus[0].entries.at(0).text, "MENUSET");
  EXPECT_EQ(set.menus[0].entries.at(0).submenu, 1);
  level = &add(*level, "deeper", true, "Deeper");
  add(*level, "leaf", false, "Leaf");
  // One level more needs a 128th menu, and the pop-up build fails.
  EXPECT_FALSE(commands::build_popup(set, top, items));
  // The bar has no container menu, so the same deeper tree fits in 127 menus, and the set is
  // reused after the failed build.
  EXPECT_TRUE(commands::build_menu_bar(set, top, items));  // the bar starts at menu 0
}

}  // namespace
}  // namespace mireta::testing
