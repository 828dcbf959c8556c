/*
 * Drives the input layer one simulated frame at a time. Raw key, button, wheel and motion events
 * gather in EventState. A frame samples them into InputDevices along with the active screen and
 * mouse position, stages joystick readings, then runs update, after which InputTable gives each
 * entry's held frames and press count. Held counts run 1, 2, 3 while down and -1, -2 while up,
 * restarting at 1 or -1 on each edge. Further tests cover the table's write and overflow rules,
 * mouse mapping into a scaled view, joystick conversion and the four-corner exit check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/corner_exit.h"
#include "input/input_devices.h"
#include "input/joystick_reading.h"

namespace mireta::input {
namespace {

// One frame: sample on the "main thread", then update.
struct Rig {
  // Events collect here between frames and take effect only when frame() samples them.
  EventState events;
  InputDevices devices;
  // Index of the active screen; -1 means none is active.
  int active = 0;
  // The mouse starts at 10,10 with neither outside flag set.
  MousePosition mouse{10, 10, 0, 0};
  std::vector<JoystickReading> sticks;

  // Sampling comes before staging the sticks, and update comes last: update turns the sampled
  // state into counters.
  void frame() {
    ScreenMice mice{};
    mice[0] = mouse;
    // Only screen 0 gets a mouse position; the others stay zeroed.
    devices.sample(events, active, mice);
    devices.stage_joysticks(sticks.data(), static_cast<int>(sticks.size()));
    devices.update();
  }
  std::int64_t held(int e) const { return devices.table().held_frames(e); }
};

// Key A is down in frames 0-2 and up in 3-4, giving 1, 2, 3, -1, -2 and one counted press.
TEST(EdgeMachine, HoldReleaseAndCounts) {
  Rig r;
  std::vector<std::int64_t> seen;
  for (int f = 0; f < 5; ++f) {
    r.events.key(65, f < 3);
    r.frame();
    seen.push_back(r.held(65));
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, -1, -2}));
  EXPECT_EQ(r.devices.table().press_count(65), 1);
  EXPECT_EQ(r.held(66), -5);  // untouched keys count down from the first frame
  EXPECT_EQ(r.held(0), -2);   // "any key" followed A
  EXPECT_EQ(r.devices.table().press_count(0), 1);
}

// Both events land before the same sample, so the key is never seen down: two up frames give -2
// and no press.
TEST(EdgeMachine, PressAndReleaseBetweenSamplesIsNotSeen) {
  Rig r;
  r.frame();
  r.events.key(32, true);
  r.events.key(32, false);
  r.frame();
  EXPECT_EQ(r.held(32), -2);
  EXPECT_EQ(r.devices.table().press_count(32), 0);
}

// A write whose sign contradicts the current state is stored as 0: 5 while up and -3 while down
// both read back 0. Writes to indices 5000 and -1 are ignored, and those reads give 0.
TEST(InputTable, OverwritesFollowTheSignRuleAndIndicesAreBounded) {
  InputTable t;
  t.set_held_frames(10, 5);  // positive while up
  EXPECT_EQ(t.held_frames(10), 0);
  t.set_held_frames(10, -7);
  EXPECT_EQ(t.held_frames(10), -7);
  t.set_raw(10, true);
  t.run_edge(10);
  t.set_held_frames(10, -3);  // negative while down
  EXPECT_EQ(t.held_frames(10), 0);
  t.set_held_frames(5000, 9);
  t.set_raw(-1, true);
  t.run_edge(1024);
  EXPECT_EQ(t.held_frames(5000), 0);
  EXPECT_EQ(t.held_frames(-1), 0);
}

// Counters set by a script to INT64_MAX or INT64_MIN stay there on the next edge instead of
// wrapping. The same holds for a press count at its maximum on a new press.
TEST(InputTable, ScriptSetExtremesStopCountingInsteadOfOverflowing) {
  constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  InputTable t;
  t.set_raw(20, true);
  t.run_edge(20);
  t.set_held_frames(20, kMax);
  t.run_edge(20);
  EXPECT_EQ(t.held_frames(20), kMax);
  t.set_raw(21, false);
  t.set_held_frames(21, kMin);
  t.run_edge(21);
  EXPECT_EQ(t.held_frames(21), kMin);
  t.set_press_count(22, kMax);
  t.set_raw(22, true);
  t.run_edge(22);
  EXPECT_EQ(t.press_count(22), kMax);
}

// Sided shift codes 160 and 161 drive shared entry 16, which stays down while either side is down.
// 165 drives 18, and last_key keeps the sided code.
TEST(Keys, SidedModifiersDriveTheSharedEntry) {
  EventState e;
  e.key(160, true);
  EXPECT_EQ(e.keys[16], kDown);
  EXPECT_EQ(e.keys[160], kDown);
  e.key(161, true);
  e.key(161, false);
  EXPECT_EQ(e.keys[16], kDown);  // left shift still down
  e.key(160, false);
  EXPECT_EQ(e.keys[16], 0);
  e.key(165, true);
  EXPECT_EQ(e.keys[18], kDown);
  EXPECT_EQ(e.last_key, 165);
}

// A notch has no release event, so it reads 1 in its frame and -1 in the next. The sign picks
// kWheelAway or kWheelToward.
TEST(Mouse, WheelGivesOneFramePresses) {
  for (int notches : {1, -1}) {
    Rig r;
    r.events.wheel(notches);
    r.frame();
    const int entry = notches > 0 ? kWheelAway : kWheelToward;
    EXPECT_EQ(r.held(entry), 1);
    r.frame();
    EXPECT_EQ(r.held(entry), -1);
  }
}

// While the mouse is far outside, the new right press and the motion are ignored, but the left
// button already down keeps counting to 2. Once back, the right button is still down in events, so
// it now counts as a fresh press.
TEST(Mouse, FarOutsideIgnoresNewPressesButKeepsHeldOnes) {
  Rig r;
  r.events.button(1, true);
  r.frame();
  r.mouse.far_outside = 1;
  r.events.button(2, true);
  r.events.motion();
  r.frame();
  EXPECT_EQ(r.held(kLeftButton), 2);
  EXPECT_LT(r.held(kRightButton), 0);
  EXPECT_LT(r.held(kMouseMoved), 0);
  r.mouse.far_outside = 0;
  r.events.motion();
  r.frame();
  EXPECT_EQ(r.held(kRightButton), 1);
  EXPECT_EQ(r.held(kMouseMoved), 1);
}

TEST(Activity, NoActiveScreenReleasesEverythingAndDisabledDevicesFreeze) {
  Rig r;
  r.events.key(90, true);
  r.frame();
  // With no active screen, key 90 reads released (-1) though still down in events. Reactivation
  // shows it as a new press (1), and a switched-off keyboard freezes it at 1.
  r.active = -1;
  r.frame();
  EXPECT_EQ(r.held(90), -1);
  r.active = 0;
  r.frame();
  EXPECT_EQ(r.held(90), 1);
  r.devices.switches.keyboard = 0;
  r.frame();
  r.frame();
  EXPECT_EQ(r.held(90), 1);
}

TEST(MouseMapping, Table) {
  struct Case {
    MouseView view;
    MousePosition expect;
  };
  // In the scaled cases a 640x480 screen fills a 1440x1080 view placed 240 pixels from the left. x
  // maps as (x-240)*640/1440, truncated toward zero: 960 gives 320, 100 gives -62, -10 gives -111
  // and 1700 gives 648. y 1079 gives 479. A view size of 0 means identity, and a false first field
  // gives 0,0 with both flags set.
  const Case cases[] = {
      {{true, 5, 7, 640, 480, 0, 0, 0, 0}, {5, 7, 0, 0}},  // windowed: identity
      {{true, 5, 7, 640, 480, 0, 0, 640, 480}, {5, 7, 0, 0}},
      {{true, 240 + 720, 1079, 640, 480, 240, 0, 1440, 1080}, {320, 479, 0, 0}},
      {{true, 100, 10, 640, 480, 240, 0, 1440, 1080}, {-62, 4, 1, 0}},   // in the left margin
      {{true, -10, 10, 640, 480, 240, 0, 1440, 1080}, {-111, 4, 1, 1}},  // beyond the view
      {{true, 1700, 10, 640, 480, 240, 0, 1440, 1080}, {648, 4, 1, 0}},
      {{false, 3, 3, 640, 480, 0, 0, 0, 0}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_mouse(c.view), c.expect) << c.view.client_x << "," << c.view.client_y;
  }
}

TEST(Joystick, AxesButtonsAndRestingSticks) {
  // Raw axis values map as 0 to 32767, -32768 to 0 and 32767 to 65534.
  EXPECT_EQ(axis_position(0), 32767u);
  EXPECT_EQ(axis_position(-32768), 0u);
  EXPECT_EQ(axis_position(32767), 65534u);
  Rig r;
  r.devices.switches.joystick = 1;
  r.sticks.resize(2);  // stick 1 never read: rests at the centre
  // x is at 0 (left) and y at 65534 (down), with buttons 1 and 32 set. Entries 0-3 are up, down,
  // left and right, and entries 4 onward are buttons 1 to 32.
  r.sticks[0] = {axis_position(-32768), axis_position(32767), (1u << 0) | (1u << 31), true};
  r.frame();
  const int b0 = kJoystickBase, b1 = kJoystickBase + kJoystickEntries;
  EXPECT_EQ(r.held(b0 + 0), -1);  // up
  EXPECT_EQ(r.held(b0 + 1), 1);   // down
  EXPECT_EQ(r.held(b0 + 2), 1);   // left
  EXPECT_EQ(r.held(b0 + 4), 1);   // button 1
  EXPECT_EQ(r.held(b0 + 35), 1);  // button 32
  EXPECT_EQ(r.held(b0 + 5), -1);
  for (int k = 0; k < kJoystickEntries; ++k) EXPECT_EQ(r.held(b1 + k), -1) << k;
  // Connection follows the reading's last field; stick 1's default reading does not have it set.
  EXPECT_TRUE(r.devices.joystick_connected(0));
  EXPECT_FALSE(r.devices.joystick_connected(1));
}

TEST(Joystick, AFailedReadKeepsTheLastRecord) {
  Rig r;
  r.devices.switches.joystick = 1;
  r.sticks = {{axis_position(32767), 0x7FFF, 1u, true}};
  r.frame();
  // After a failed read the previous record stands: right and button 1 count on to 2. The all-ones
  // button mask is ignored, so button 2 counts -2.
  r.sticks[0] = JoystickReading{};  // unplugged: the read fails
  r.sticks[0].buttons = 0xFFFFFFFFu;
  r.frame();
  const int b0 = kJoystickBase;
  EXPECT_EQ(r.held(b0 + 3), 2);  // still right, as last read
  EXPECT_EQ(r.held(b0 + 4), 2);
  EXPECT_EQ(r.held(b0 + 5), -2);
  EXPECT_FALSE(r.devices.joystick_connected(0));
}

TEST(Joystick, StickReadingsFromDeviceState) {
  using platform::JoystickState;
  struct Case {
    JoystickState in;
    JoystickReading out;
  };
  // A resting or detached stick reads centred at 0x7FFF. Hat up or left forces 0 and hat down or
  // right forces 65535, overriding the axes. A detached stick also drops its buttons and has its
  // last field false.
  const Case cases[] = {
      {{true, 0, 0, 0, 0}, {0x7FFF, 0x7FFF, 0, true}},  // resting reads centred
      {{true, -32768, 32767, 0, 5}, {0, 65534, 5, true}},
      {{true, 0, 0, platform::kHatUp | platform::kHatLeft, 0}, {0, 0, 0, true}},
      {{true, 0, 0, platform::kHatDown | platform::kHatRight, 0}, {65535, 65535, 0, true}},
      {{false, -32768, -32768, 0, 7}, {0x7FFF, 0x7FFF, 0, false}},  // detached: a failed read
  };
  for (const Case& c : cases) EXPECT_EQ(reading_from_stick(c.in), c.out) << c.in.axis_x;
}

// last_key and last_button are copied only on a new press. A script's value of 5 survives a frame
// in which 70 is merely still held, and gives way to 71's press.
TEST(Keys, LastKeyAndButtonReachTheFrameOnlyWhenNew) {
  Rig r;
  r.events.key(70, true);
  r.events.button(2, true);
  r.frame();
  EXPECT_EQ(r.devices.last_key, 70);
  EXPECT_EQ(r.devices.last_button, 2);
  r.devices.last_key = 5;  // a script's overwrite stands until the next press
  r.frame();
  EXPECT_EQ(r.devices.last_key, 5);
  r.events.key(70, false);
  r.events.key(71, true);
  r.frame();
  EXPECT_EQ(r.devices.last_key, 71);
}

TEST(CornerExit, AllFourCornersInAnyOrderAskOnce) {
  struct Case {
    std::vector<std::pair<int, int>> visits;
    bool asks;
  };
  // The cases show corner zones of 0-8 and 1911-1919 on x and 0-8 and 1071-1079 on y for a
  // 1920x1080 desktop. 9, 1910 and 1070 fall just outside, and a repeated corner does not make up
  // for a missing one.
  const Case cases[] = {
      {{{0, 0}, {0, 1071}, {1911, 0}, {1911, 1071}}, true},
      {{{1919, 1079}, {8, 8}, {1919, 3}, {2, 1079}}, true},
      {{{0, 0}, {0, 0}, {1911, 0}, {1911, 1071}}, false},     // one corner missing
      {{{9, 9}, {0, 1070}, {1910, 0}, {1910, 1070}}, false},  // just inside
  };
  for (const Case& c : cases) {
    CornerExit exit;
    bool asked = false;
    // Results are ORed, so a question at any point in the visits counts. After a question,
    // corners() must read 0 again.
    for (auto [x, y] : c.visits) asked = exit.test(x, y, 1920, 1080) || asked;
    EXPECT_EQ(asked, c.asks) << c.visits[0].first;
    if (asked) {
      EXPECT_EQ(exit.corners(), 0);
    }
  }
  CornerExit counter;
  int tests = 0;
  // count_command is true once in every 1024 commands: 4096 commands give 4 tests.
  for (int i = 0; i < 4096; ++i) tests += counter.count_command() ? 1 : 0;
  EXPECT_EQ(tests, 4);
}

}  // namespace
}  // namespace mireta::input
