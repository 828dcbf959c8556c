// The menu tree commands, the pop-up path to system variable 132, the menu
// bar, the cursor commands and the tray icon against a recording desktop.
#include "commands/desktop_commands.h"
#include "desktop/desktop_game.h"

namespace mireta::testing {
namespace {

class MenuCommands : public DesktopGame {
 protected:
  // Finds the engine's desktop services; the tray test checks the result for null before using it.
  commands::DesktopServices* services(Engine& e) {
    return e.interpreter()->services().find<commands::DesktopServices>();
  }
};

// A group "m/" with two items; 74565 is 0x12345, so its low word, 0x2345, is what the pop-up test
// reads back.
constexpr const char* kMenu =
    "MENU_ITEM_SET \"m/\" text=\"Game\" order=1\n"
    "MENU_ITEM_SET \"m/restart\" text=\"&Restart\" order=1 id=11\n"
    "MENU_ITEM_SET \"m/quit\" text=\"&Quit\" order=2 id=74565\n";

TEST_F(MenuCommands, ItemsAreCreatedChangedReadAndDeleted) {
  // When a GET names several fields, only one is written, chosen in the order exists, show,
  // enabled, order, checked, id, text; a text read into the number n[6] writes nothing.
  Result r = run_lines(std::string(kMenu) +
                       "MENU_ITEM_SET \"m/quit\" enabled=0 checked=1 show=0\n"
                       "MENU_ITEM_GET result=n[0] path=\"m/quit\" exists=1\n"
                       "MENU_ITEM_GET result=n[1] path=\"m/quit\" show=1 exists=1\n"
                       "MENU_ITEM_GET result=n[2] path=\"m/quit\" enabled=1 order=1\n"
                       "MENU_ITEM_GET result=n[3] path=\"m/quit\" order=1 checked=1\n"
                       "MENU_ITEM_GET result=n[4] path=\"m/quit\" checked=1 id=1\n"
                       "MENU_ITEM_GET result=n[5] path=\"m/quit\" id=1 text=1\n"
                       "MENU_ITEM_GET result=s[0] path=\"m/quit\" text=1\n"
                       "MENU_ITEM_GET result=n[6] path=\"m/quit\" text=1\n"
                       "MENU_ITEM_DELETE \"m/\"\n"
                       "MENU_ITEM_GET result=n[7] path=\"m\" exists=1\n"
                       "MENU_ITEM_GET result=s[1] path=\"m\" text=1\n"
                       "MENU_ITEM_GET result=r path=\"m/\" exists=1");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 1);
  EXPECT_EQ(r.n(1), 1);  // exists comes first
  EXPECT_EQ(r.n(2), 0);  // enabled before order
  EXPECT_EQ(r.n(3), 2);  // order before checked
  EXPECT_EQ(r.n(4), 1);
  EXPECT_EQ(r.n(5), 74565);
  EXPECT_EQ(r.text(1001, 0), "\"&Quit\"");
  EXPECT_EQ(r.n(6), -99);  // text into a number: untouched
  // After the group is deleted it reads as missing whether named with or without its slash, and
  // its text reads empty.
  EXPECT_EQ(r.n(7), 0);
  EXPECT_EQ(r.text(1001, 1), "\"\"");
  EXPECT_EQ(r.text(1002), "0");
}

TEST_F(MenuCommands, CreatingNeedsTextAndAKeyAndKeysFollowTheirOperators) {
  struct Case {
    const char* line;
    std::uint32_t message;
  };
  // Text missing, order missing and a missing parent group each stop the run with a different
  // message.
  const Case cases[] = {{"MENU_ITEM_SET \"a\" order=1", 100260},
                        {"MENU_ITEM_SET \"a\" text=\"A\"", 100240},
                        {"MENU_ITEM_SET \"nogroup/a\" text=\"A\" order=1", 100230}};
  for (const Case& c : cases) EXPECT_EQ(run_lines(c.line).message(), c.message) << c.line;

  // Traced: 10 - 10 is 0 and becomes 1; 10 / 0 stays 10; 10 * -3 is -30 and becomes 1; 2147483647
  // + 1 wraps to -2147483648 and is kept; 2147483647 * 2 wraps to -2 and becomes 1.
  Result r = run_lines(
      "MENU_ITEM_SET \"k\" text=\"K\" order=10\n"
      "MENU_ITEM_SET \"k\" order-=10\nMENU_ITEM_GET result=n[0] path=\"k\" order=1\n"
      "MENU_ITEM_SET \"k\" order=10\nMENU_ITEM_SET \"k\" order/=0\n"
      "MENU_ITEM_GET result=n[1] path=\"k\" order=1\n"
      "MENU_ITEM_SET \"k\" order*=-3\nMENU_ITEM_GET result=n[2] path=\"k\" order=1\n"
      "MENU_ITEM_SET \"k\" order=2147483647\nMENU_ITEM_SET \"k\" order+=1\n"
      "MENU_ITEM_GET result=n[3] path=\"k\" order=1\n"
      "MENU_ITEM_SET \"k\" order=2147483647\nMENU_ITEM_SET \"k\" order*=2\n"
      "MENU_ITEM_GET result=n[4] path=\"k\" order=1\n"
      "MENU_ITEM_SET \"j\" text=\"J\" order-=5\nMENU_ITEM_GET result=n[5] path=\"j\" order=1");
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 1);            // a subtraction reaching 0 gives 1
  EXPECT_EQ(r.n(1), 10);           // division by 0 keeps the key
  EXPECT_EQ(r.n(2), 1);            // a negative product gives 1
  EXPECT_EQ(r.n(3), -2147483648);  // a sum wraps in 32 bits
  EXPECT_EQ(r.n(4), 1);            // a wrapped product below 1 gives 1
  EXPECT_EQ(r.n(5), 1);            // a new item counts from 1
}

TEST_F(MenuCommands, APopUpChoiceReachesScriptsAsItsLowWordOnTheNextPass) {
  using Kind = platform::ModalInput::Kind;
  struct Case {
    std::vector<platform::ModalInput> inputs;
    std::int64_t seen;
  };
  const platform::ModalInput down{Kind::kKey, 0x28}, enter{Kind::kKey, 0x0D},
      escape{Kind::kKey, 0x1B};
  // Down twice skips to "Quit" (0x12345, read back as 0x2345); down once gives "Restart" (11);
  // escape or no input at all leaves 0.
  const Case cases[] = {{{down, down, enter}, 0x2345},  // "Quit": id 0x12345
                        {{down, enter}, 11},
                        {{down, escape}, 0},
                        {{}, 0}};
  for (const Case& c : cases) {
    // A new desk for each case so its modal keys and recorded calls are not shared with the
    // previous case.
    desk = std::make_shared<RecordingVideo::Shared>();
    desk->modal = c.inputs;
    // Eight frames give enough passes for the WAIT after the pop-up to let the choice reach $132.
    Result r = run_lines(std::string(kMenu) +
                             "POPUP_MENU \"m/\" action=2\nPOPUP_MENU \"nothing/\" action=1\n"
                             "WAIT 1\nn[0] = $132\n"
                             "POPUP_MENU \"m/\" action=1\nn[1] = $132\n"
                             "WAIT 1\nn[2] = $132",
                         8);
    EXPECT_EQ(r.message(), 0u);
    EXPECT_EQ(r.n(0), 0);  // no pop-up without action 1 or a menu
    EXPECT_EQ(r.n(1), 0);  // the choice comes after the frame
    EXPECT_EQ(r.n(2), c.seen);
  }
}

// The bar of window 0 shows as a strip over the picture's top rows while
// the mouse is there; a press on an entry opens its menu below it and the
// choice reaches scripts; a press on an entry without a menu chooses it.
TEST_F(MenuCommands, AMenuBarEntryPressedInTheStripReachesScripts) {
  using Kind = platform::InputEvent::Kind;
  // Motion events place the mouse at (2, 2) in the top rows or at (2, 200) well below them; press
  // and release are button 1 going down and up.
  const platform::InputEvent at_top{Kind::kMotion, 0, false, 2, 2, 0},
      press{Kind::kButton, 1, true, 0, 0, 0}, release{Kind::kButton, 1, false, 0, 0, 0},
      below{Kind::kMotion, 0, false, 2, 200, 0};
  const std::string script =
      "MENU_ITEM_SET \"bar/\" text=\"Bar\" order=1\n"
      "MENU_ITEM_SET \"bar/game/\" text=\"&Game\" order=1\n"
      "MENU_ITEM_SET \"bar/game/restart\" text=\"&Restart\" order=1 id=11\n"
      "MENU_ITEM_SET \"bar/game/quit\" text=\"&Quit\" order=2 id=12\n"
      "MENU_ITEM_SET \"bar/help\" text=\"&Help\" order=2 id=21\n"
      "LAYER_SET \"w/\" width=320 height=240 order=1\n"
      "WINDOW_SET window=0 layer_set=\"w/\" menu=\"bar/\"\n"
      "WAIT 12\nn[0] = $132";
  const platform::ModalInput down{platform::ModalInput::Kind::kKey, 0x28},
      enter{platform::ModalInput::Kind::kKey, 0x0D};
  bool shown_at_end = true;
  // The video hands out one event per pass: three frames at the top to show the strip, then the
  // press and release, then two frames below it.
  desk->input = {at_top, at_top, at_top, press, release, below, below};
  // Keys for the menu opened under "Game": down twice reaches "Quit".
  desk->modal = {down, down, enter};
  // The inspect callback reads the strip's state from the engine's desktop services.
  Result r = run_lines(script, 20, [&](Engine& e) { shown_at_end = services(e)->strip.shown; });
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 12);       // "Quit" from the menu under "Game"
  EXPECT_FALSE(shown_at_end);  // the mouse left the strip

  // A second run with only motion at the top reads where "Help" starts, so the third run can press
  // over it whatever its measured width.
  desk = std::make_shared<RecordingVideo::Shared>();
  desk->input = {at_top, at_top, at_top};
  std::int32_t help_x = -1;
  r = run_lines(script, 20, [&](Engine& e) {
    const commands::MenuStripState& strip = services(e)->strip;
    // The position is taken only while the strip is shown with both entries laid out.
    if (strip.shown && strip.layout.items.size() == 2) help_x = strip.layout.items[1].x;
  });
  ASSERT_GT(help_x, 0);
  desk = std::make_shared<RecordingVideo::Shared>();
  // One pixel inside "Help"; it has no menu, so the press chooses id 21 with no modal keys queued.
  const platform::InputEvent on_help{Kind::kMotion, 0, false, help_x + 1, 2, 0};
  desk->input = {on_help, on_help, on_help, press, release};
  r = run_lines(script, 20);
  EXPECT_EQ(r.n(0), 21);
}

TEST_F(MenuCommands, TheCursorCommandWarpsShapesAndMakesCursorsFromLayers) {
  add_file("c32.png", solid_png(32, 32, 0xFF0000FF));
  Result r = run_lines(
      "LAYER_SET \"c\" file=\"c32\" order=1\n"
      "CURSOR_SET shape=11\nCURSOR_SET shape=99\nCURSOR_SET x=10 y=20\n"
      "CURSOR_SET layer=\"c\" hot_x=40 hot_y=3\nCURSOR_SET layer=\"none\"\n"
      "CURSOR_SET show=0");
  EXPECT_EQ(r.message(), 0u);
  // Shape 99 is recorded as shape 0, the hot spot x of 40 on a 32-wide picture is held at 31, and
  // a missing layer adds no message.
  EXPECT_TRUE(desk->contains("cursor shape 11"));
  EXPECT_TRUE(desk->contains("cursor shape 0"));
  EXPECT_TRUE(desk->contains("warp 0 10,20"));
  EXPECT_TRUE(desk->contains("cursor picture 32x32 31,3"));  // the hot spot kept inside
  EXPECT_TRUE(desk->contains("cursor off"));

  desk = std::make_shared<RecordingVideo::Shared>();
  // Making the picture cursor fail turns the layer cursor into exactly one message.
  desk->cursor_works = false;
  r = run_lines("LAYER_SET \"c\" file=\"c32\" order=1\nCURSOR_SET layer=\"c\"");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "CURSOR CreateIconIndirect エラー");
}

TEST_F(MenuCommands, TheTrayKeepsItsStateAndItsMenuOpensFromANotification) {
  add_file("i16.png", solid_png(16, 16, 0x00FF00FF));
  add_file("i32.png", solid_png(32, 32, 0x00FF00FF));
  commands::TrayState tray;
  commands::PopupRequest popup;
  // The 32 x 32 icon gives the run's one message, the missing layer leaves the tip at "tip", and
  // the 16 x 16 icon with a menu is stored as 16 * 16 * 4 bytes; two updates are counted in all.
  Result r = run_lines(std::string(kMenu) +
                           "LAYER_SET \"i16\" file=\"i16\" order=1\n"
                           "LAYER_SET \"i32\" file=\"i32\" order=2\n"
                           "TRAY_ICON_SET action=1 icon=\"i32\" tip=\"tip\"\n"
                           "TRAY_ICON_SET action=1 icon=\"nothing\" tip=\"other\"\n"
                           "TRAY_ICON_SET action=1 icon=\"i16\" menu=\"m/\"",
                       8, [&](Engine& e) {
                         commands::DesktopServices* d = services(e);
                         ASSERT_NE(d, nullptr);
                         // Simulates a right-button-up on the tray icon after the run, then copies
                         // the tray and pop-up state out before the engine is gone; the
                         // notification also records a raise of the main window.
                         commands::tray_notification(*d, commands::TrayNotice::kRightUp);
                         tray = d->tray;
                         popup = d->popup;
                       });
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "ICON ERR.\r\nレイヤサイズが 16x16 ではありません。");
  EXPECT_TRUE(tray.shown);
  EXPECT_EQ(tray.tip, "tip");  // a missing icon layer stops the command first
  EXPECT_EQ(tray.icon.size(), 16u * 16u * 4u);
  EXPECT_EQ(tray.updates, 2);
  EXPECT_EQ(popup.set, 2);
  EXPECT_TRUE(desk->contains("raise main"));
}

}  // namespace
}  // namespace mireta::testing
