// The pop-up tracker as a state machine (keys and mouse in, highlighted
// rows and the chosen id out) and the menu bar's strip layout, with fixed
// widths of 8 pixels a byte.
#include <gtest/gtest.h>

#include <vector>

#include "commands/menu_tracker.h"

namespace mireta::commands {
namespace {

// Only text_width is replaced, at 8 pixels for each byte of the text, so "Open" is 32 wide; the
// other metrics keep their defaults.
MenuMetrics fixed_metrics() {
  MenuMetrics m;  // rows 18, separators 7, check column 18, arrows 16, border 1
  m.text_width = [](std::string_view t) { return static_cast<std::int32_t>(8 * t.size()); };
  return m;
}

MenuEntry item(const char* text, std::uint32_t id) {
  MenuEntry e;
  e.text = text;
  e.id = id;
  return e;
}

// Menu 1: Open (1), a separator, Grey (2, greyed), More (menu 2), Quit (3).
// Menu 2: Deep (7). Opened at (10, 10): rows from y 11 — Open 11-28,
// separator 29-35, Grey 36-53, More 54-71, Quit 72-89; 68 pixels wide.
MenuSet sample_set() {
  MenuSet set;
  MenuEntry separator;
  separator.separator = true;
  separator.grey = true;
  MenuEntry grey = item("Grey", 2);
  grey.grey = true;
  MenuEntry more = item("More", 0);
  more.submenu = 2;
  set.menus[1].entries = {item("Open", 1), separator, grey, more, item("Quit", 3)};
  set.menus[2].entries = {item("Deep", 7)};
  // Menu 0 is left empty; the trackers below open at menu 1, and filled counts menus 0 to 2.
  set.filled = 3;
  set.built = true;
  return set;
}

MenuInput key(MenuKey k) {
  // A key input carries position (0, 0), and a mouse input carries kEscape in its key field.
  return {MenuInput::Kind::kKey, k, 0, 0};
}
MenuInput mouse(MenuInput::Kind kind, std::int32_t x, std::int32_t y) {
  return {kind, MenuKey::kEscape, x, y};
}

struct TrackCase {
  const char* what;
  std::vector<MenuInput> inputs;
  bool done;
  std::uint32_t chosen;
};

TEST(MenuTracker, KeyAndMouseSequencesEndInTheChosenIdOrStayOpen) {
  using K = MenuKey;
  using I = MenuInput::Kind;
  // Rows are from the layout above: (20, 15) is on "Open", (20, 60) on "More", (20, 31) the
  // separator and (20, 40) "Grey"; x 90 lies past the menu's right edge at 10 + 68 = 78, inside
  // the submenu opened beside it.
  const TrackCase cases[] = {
      {"down, enter: the first row", {key(K::kDown), key(K::kEnter)}, true, 1},
      {"the separator is skipped and a grey row is not chosen",
       {key(K::kDown), key(K::kDown), key(K::kEnter)},
       false,
       0},
      {"up from nothing wraps to the last row", {key(K::kUp), key(K::kEnter)}, true, 3},
      {"right opens the submenu at its first row",
       {key(K::kDown), key(K::kDown), key(K::kDown), key(K::kRight), key(K::kEnter)},
       true,
       7},
      {"left closes the submenu and keeps the parent's row",
       {key(K::kUp), key(K::kUp), key(K::kRight), key(K::kLeft), key(K::kDown), key(K::kEnter)},
       true,
       3},
      {"escape closes the submenu, then the menu",
       {key(K::kUp), key(K::kUp), key(K::kEnter), key(K::kEscape), key(K::kEscape)},
       true,
       0},
      {"release over a row chooses it",
       {mouse(I::kMove, 20, 15), mouse(I::kRelease, 20, 15)},
       true,
       1},
      {"hovering a submenu row opens it; its row is chosen",
       {mouse(I::kMove, 20, 60), mouse(I::kMove, 90, 60), mouse(I::kRelease, 90, 60)},
       true,
       7},
      {"release over the separator or a grey row does nothing",
       {mouse(I::kRelease, 20, 31), mouse(I::kRelease, 20, 40)},
       false,
       0},
      {"a press outside dismisses", {mouse(I::kPress, 300, 200)}, true, 0},
      {"the window closing dismisses", {mouse(I::kCancel, 0, 0)}, true, 0},
  };
  const MenuSet set = sample_set();
  for (const TrackCase& c : cases) {
    // A fresh tracker for each case: menu 1 opened at (10, 10) inside a 320 x 240 area.
    MenuTracker t(set, 1, 10, 10, 320, 240, fixed_metrics());
    for (const MenuInput& in : c.inputs) t.feed(in);
    EXPECT_EQ(t.done(), c.done) << c.what;
    EXPECT_EQ(t.chosen(), c.chosen) << c.what;
  }
}

TEST(MenuTracker, MenusStayInsideTheAreaAndSubmenusFlipLeftAtItsEdge) {
  const MenuSet set = sample_set();
  MenuTracker t(set, 1, 300, 230, 320, 240, fixed_metrics());
  ASSERT_EQ(t.open().size(), 1u);
  // 68 wide is 18 for the check column + 32 for the text + 16 for arrows + 2 for borders; 81 high
  // is 4 rows of 18 + 7 + 2; pushed in from (300, 230) to 320 - 68 = 252 and 240 - 81 = 159.
  EXPECT_EQ(t.open()[0].box, (MenuBox{252, 159, 68, 81}));
  // Up twice from no row wraps to "Quit" and then reaches "More".
  t.feed(key(MenuKey::kUp));
  t.feed(key(MenuKey::kUp));
  t.feed(key(MenuKey::kRight));
  ASSERT_EQ(t.open().size(), 2u);
  EXPECT_EQ(t.open()[1].box.x, 252 - 68);  // left of its parent
  EXPECT_EQ(t.open()[1].highlighted, 0);

  MenuSet empty;
  MenuTracker none(empty, 1, 0, 0, 320, 240, fixed_metrics());
  // Menu 1 of an empty set has no entries.
  EXPECT_TRUE(none.done());  // nothing to show: dismissed at once
  EXPECT_EQ(none.chosen(), 0u);
}

TEST(MenuStrip, EntriesRunLeftToRightAndThoseThatDoNotFitAreLeftOut) {
  Menu bar;
  bar.entries = {item("File", 1), item("Edit", 2), item("Help", 3)};
  // Each entry is its 32 pixels of text plus 18, so 50 wide; the strip is 120 wide.
  const MenuStrip strip = lay_out_menu_strip(bar, 120, fixed_metrics());
  EXPECT_EQ(strip.height, 20);
  ASSERT_EQ(strip.items.size(), 2u);  // "Help" would end at 150
  EXPECT_EQ(strip.items[0], (MenuBox{0, 0, 50, 20}));
  EXPECT_EQ(strip.items[1], (MenuBox{50, 0, 50, 20}));
  struct Hit {
    std::int32_t x, y;
    int entry;
  };
  // Boxes include their left and top edges only: (49, 19) is the first box's last pixel, y 20 is
  // below the strip, and x 110 is where the left-out "Help" would have been.
  for (const Hit h : {Hit{0, 0, 0}, Hit{49, 19, 0}, Hit{50, 5, 1}, Hit{50, 20, -1}, Hit{110, 5, -1},
                      Hit{-1, 5, -1}})
    EXPECT_EQ(menu_strip_item_at(strip, h.x, h.y), h.entry) << h.x << "," << h.y;
}

}  // namespace
}  // namespace mireta::commands
