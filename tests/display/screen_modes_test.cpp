/*
 * Checks ScreenModes through FakeVideo. Each case builds a Fixture, which opens window 0, then
 * feeds it WindowEvents or mode calls, and reads back what the fake recorded (window specs, client
 * resizes, size limits, full-screen requests, questions) together with ScreenModes' own state and
 * script events. The later cases cover the cross-thread pieces: WindowRequests handing calls to
 * the thread that serves a MainThreadQueue, PumpBeat, FrameMailbox, and DropList's path
 * conversion.
 */
#include "display/screen_modes.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/messages.h"
#include "display/drop_list.h"
#include "display/frame_handover.h"
#include "fake_video.h"

namespace mireta::display {
namespace {

using Kind = platform::WindowEvent::Kind;
using test::FakeVideo;

// The callbacks count quit calls and log hold flags. video, sink, quit and messages are declared
// before modes, so they are built first and modes can be given them. The constructor opens window
// 0 at the game size.
struct Fixture {
  explicit Fixture(ScreenSettings settings = {}, Size game = {800, 600})
      : messages(sink, quit),
        modes(video, messages, settings,
              {[this] { ++quit_calls; }, [this](bool held) { holds.push_back(held); }}) {
    modes.create_window(0, "Game", game);
  }
  void send(Kind kind, int window = 0, int w = 0, int h = 0) {
    // The last event field is false here; the focus check builds its own event with true.
    modes.on_event({kind, window, w, h, false});
  }

  FakeVideo video;
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages;
  int quit_calls = 0;
  std::vector<bool> holds;
  ScreenModes modes;
};

TEST(ScreenModes, CloseStates) {
  struct Case {
    int window;
    std::uint8_t state;
    std::optional<bool> answer;
    int quits, close_request, questions;
    bool window_closed;
  };
  // close_state 0 only raises the scripts' close_request. 1 asks the question and ends only on
  // Yes; no answer counts as No. 2 quits without asking. 3 on a sub-window closes just that
  // window.
  const Case cases[] = {
      {0, 0, std::nullopt, 0, 1, 0, false},  // scripts see the request, nothing closes
      {0, 1, false, 0, 0, 1, false},         // No: frames go on
      {0, 1, true, 1, 0, 1, false},          // Yes: the program ends
      {0, 1, std::nullopt, 0, 0, 1, false},  // no box could be shown: taken as No
      {0, 2, std::nullopt, 1, 0, 0, false},
      {1, 3, std::nullopt, 0, 0, 0, true},  // only that sub-window goes
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.window > 0) f.modes.create_window(c.window, "Sub", {320, 240});
    f.modes.window(c.window).close_state = c.state;
    f.video.answer = c.answer;
    f.send(Kind::kClose, c.window);
    SCOPED_TRACE(int{c.state});
    EXPECT_EQ(f.quit_calls, c.quits);
    EXPECT_EQ(f.modes.script_events().close_request.load(), c.close_request);
    EXPECT_EQ(static_cast<int>(f.video.questions.size()), c.questions);
    EXPECT_EQ(f.video.closed.size(), c.window_closed ? 1u : 0u);
    EXPECT_EQ(f.modes.window(c.window).created, !c.window_closed);
    if (c.questions > 0) {
      EXPECT_EQ(f.video.questions[0], "Game|終了します。よろしいですか？");
      // The hold callback gets true before the question and false after it.
      EXPECT_EQ(f.holds, (std::vector<bool>{true, false}));
    }
  }
}

TEST(ScreenModes, MinimiseAndMaximiseFollowTheirPermissions) {
  Fixture f;
  f.modes.create_window(2, "Sub", {320, 240});
  EXPECT_EQ(f.modes.window(2).allow_maximise, 0);  // sub-windows start without maximise
  // Maximising a window that may not maximise undoes it with restore_window and tells the scripts.
  // In both cases shown the request value is the window index plus one (2 -> 3, 0 -> 1).
  f.send(Kind::kMaximised, 2);
  EXPECT_EQ(f.modes.script_events().maximise_request.load(), 3);
  EXPECT_EQ(f.video.restored, (std::vector<int>{2}));

  f.modes.window(0).allow_minimise = 0;
  f.send(Kind::kMinimised, 0);
  EXPECT_EQ(f.modes.script_events().minimise_request.load(), 1);
  EXPECT_EQ(f.video.restored, (std::vector<int>{2, 0}));

  f.modes.window(0).allow_minimise = 1;
  f.send(Kind::kMinimised, 0);
  // Once minimising is allowed, no restore is forced.
  EXPECT_EQ(f.video.restored.size(), 2u);
}

TEST(ScreenModes, MaximiseScalesIntoTheClientAndRestoreGoesBack) {
  Fixture f;
  f.send(Kind::kMaximised);
  EXPECT_TRUE(f.modes.maximised());
  // All limits are 0 while maximised, so the desktop's maximised size is not clamped.
  EXPECT_EQ(f.video.limits, (FakeVideo::Limits{0, 0, 0, 0}));  // no range while maximised
  f.send(Kind::kResized, 0, 1920, 1050);
  EXPECT_TRUE(f.video.resizes.empty());  // a maximised client is not fitted
  // A 4:3 game in a 1920x1050 client: the height decides, 1050 * 4 / 3 = 1400.
  EXPECT_EQ(f.modes.output(), (Size{1400, 1050}));
  EXPECT_EQ(f.modes.present_state().view, (Size{1920, 1050}));
  f.send(Kind::kRestored);
  EXPECT_FALSE(f.modes.maximised());
  EXPECT_EQ(f.modes.view(), (Size{800, 600}));
  // The windowed range comes back: 200x150 is a quarter of 800x600, and 1440x1080 is 4:3 fitted
  // into the 1920x1080 desktop.
  EXPECT_EQ(f.video.limits, (FakeVideo::Limits{200, 150, 1440, 1080}));
}

TEST(ScreenModes, TheConfiguredStyleOpensTheWindows) {
  ScreenSettings s;
  s.framed = false;
  s.resizable = false;
  // The settings shape the main window; the sub-window's spec is framed regardless.
  Fixture f(s);
  f.modes.create_window(1, "Sub", {320, 240});
  ASSERT_EQ(f.video.specs.size(), 2u);
  const platform::WindowSpec& main = f.video.specs[0];
  EXPECT_FALSE(main.framed);
  EXPECT_FALSE(main.resizable);
  EXPECT_TRUE(main.skip_taskbar);
  EXPECT_TRUE(main.main);
  EXPECT_EQ(main.title_utf8, "Game");
  EXPECT_EQ(main.width, 800);
  EXPECT_TRUE(f.video.specs[1].framed);
  EXPECT_FALSE(f.video.specs[1].main);
}

TEST(ScreenModes, AFixedSizeWindowHasASizingBorderOnlyWhileMaximised) {
  ScreenSettings fixed;
  fixed.resizable = false;
  Fixture f(fixed);
  f.send(Kind::kMaximised);
  f.send(Kind::kRestored);
  f.send(Kind::kMaximised);
  f.modes.set_screen_mode(1);
  f.modes.set_screen_mode(0);  // leaving full screen also ends the maximised state
  using Change = std::pair<int, bool>;
  // Maximise turns the border on, restore turns it off, maximise on again, and leaving full screen
  // turns it off. The window is restored once, after full screen ends.
  EXPECT_EQ(f.video.resizable_changes,
            (std::vector<Change>{{0, true}, {0, false}, {0, true}, {0, false}}));
  EXPECT_EQ(f.video.restored, (std::vector<int>{0}));  // maximised before: restored after
  Fixture resizable;  // a resizable window keeps its border throughout
  resizable.send(Kind::kMaximised);
  resizable.send(Kind::kRestored);
  EXPECT_TRUE(resizable.video.resizable_changes.empty());
}

TEST(ScreenModes, TheScreenSaverFollowsTheSetting) {
  Fixture f;
  for (bool suppress : {false, false, true, true, false})
    f.modes.follow_screen_saver_setting(suppress);
  // suppress = true sends allowed = false. Repeats send nothing, but the first call is recorded
  // even though it allows the saver.
  EXPECT_EQ(f.video.screen_saver, (std::vector<bool>{true, false, true}));  // changes only
  ScreenSettings saver;
  saver.screen_saver = true;  // this program is the screen saver: never kept off
  Fixture g(saver);
  // With the screen_saver setting, a call with suppress = true still sends allowed = true.
  g.modes.follow_screen_saver_setting(true);
  EXPECT_EQ(g.video.screen_saver, (std::vector<bool>{true}));
}

TEST(ScreenModes, ResizeFitsTheClientToTheGameAspect) {
  Fixture f;
  // The range is set as soon as window 0 is created.
  EXPECT_EQ(f.video.limits, (FakeVideo::Limits{200, 150, 1440, 1080}));
  f.send(Kind::kResized, 0, 1000, 600);
  ASSERT_EQ(f.video.resizes.size(), 1u);
  // 1000x600 is bound by its height, so the client is resized to 800x600.
  EXPECT_EQ(f.video.resizes[0], (FakeVideo::Resize{0, 800, 600}));
  EXPECT_EQ(f.modes.output(), (Size{800, 600}));
  // The same size again does not trigger another resize_client, which avoids a loop with the
  // window manager.
  f.send(Kind::kResized, 0, 1000, 600);  // a window manager that keeps its size
  EXPECT_EQ(f.video.resizes.size(), 1u);
  // 1000x750 is already 4:3, so it becomes the view without a resize.
  f.send(Kind::kResized, 0, 1000, 750);
  EXPECT_EQ(f.modes.view(), (Size{1000, 750}));
  EXPECT_EQ(f.video.resizes.size(), 1u);
}

TEST(ScreenModes, SubWindowsKeepTheirGameSize) {
  Fixture f;
  ASSERT_TRUE(f.modes.create_window(1, "Sub", {320, 240}));
  EXPECT_FALSE(f.video.specs.back().main);
  EXPECT_FALSE(f.video.specs.back().resizable);
  // A resized sub-window is set back to its 320x240 game size.
  f.send(Kind::kResized, 1, 400, 240);
  ASSERT_EQ(f.video.resizes.size(), 1u);
  EXPECT_EQ(f.video.resizes[0], (FakeVideo::Resize{1, 320, 240}));
  EXPECT_EQ(f.modes.view(), (Size{800, 600}));  // the main window's view is untouched
}

TEST(ScreenModes, FullScreenChoosesADisplayModeAndComesBack) {
  Fixture f;
  // The return value is 1 when the mode changed and 0 when it was already in force. 960x720 is the
  // 4:3 game fitted into the chosen 1280x720 mode.
  EXPECT_EQ(f.modes.set_screen_mode(1), 1);
  ASSERT_EQ(f.video.full_screen_requests.size(), 1u);
  EXPECT_EQ(f.video.full_screen_requests[0].kind, platform::FullScreenRequest::Kind::kMode);
  EXPECT_EQ(f.video.full_screen_requests[0].mode, (platform::DisplayMode{1280, 720, 24}));
  EXPECT_TRUE(f.modes.full_screen());
  EXPECT_EQ(f.modes.output(), (Size{960, 720}));
  EXPECT_EQ(f.modes.set_screen_mode(1), 0);
  EXPECT_EQ(f.modes.set_screen_mode(0), 1);
  EXPECT_FALSE(f.modes.full_screen());
  EXPECT_EQ(f.video.full_screen_requests.back().kind, platform::FullScreenRequest::Kind::kOff);
  EXPECT_EQ(f.modes.view(), (Size{800, 600}));
  ASSERT_FALSE(f.video.resizes.empty());
  // The saved windowed client size is set again when full screen ends.
  EXPECT_EQ(f.video.resizes.back(), (FakeVideo::Resize{0, 800, 600}));  // the old client back
  EXPECT_EQ(f.modes.set_screen_mode(0), 0);
}

TEST(ScreenModes, FullScreenWithoutChangingResolutionUsesTheDesktop) {
  ScreenSettings s;
  s.change_resolution = false;
  s.scale_mode = 3;
  Fixture f(s);
  // The toggle event goes the same way as set_screen_mode; without a resolution change it asks for
  // kDesktop, and scale mode 3 fills the 1920x1080 desktop.
  f.modes.on_event({Kind::kToggleFullScreen, 0, 0, 0, false});
  ASSERT_EQ(f.video.full_screen_requests.size(), 1u);
  EXPECT_EQ(f.video.full_screen_requests[0].kind, platform::FullScreenRequest::Kind::kDesktop);
  EXPECT_EQ(f.modes.output(), (Size{1920, 1080}));
}

TEST(ScreenModes, FailedSwitchesStayWindowed) {
  {  // no mode of the chosen size and depth: the resolution message
    Fixture f;
    // Only a depth-32 mode is listed. The call still returns 1 while the window stays windowed,
    // the message is shown, and quit stays 0.
    f.video.info->modes = {{1920, 1080, 32}};
    EXPECT_EQ(f.modes.set_screen_mode(1), 1);
    EXPECT_FALSE(f.modes.full_screen());
    ASSERT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.sink.shown[0].text,
              "PC環境が 1920 x 1080 解像度でのフルスクリーンに対応していません。");
    EXPECT_EQ(f.quit.load(), 0);
  }
  {  // the desktop refuses: 105210, not fatal
    Fixture f;
    // After the refused request a kOff request follows, and the windowed view is kept.
    f.video.full_screen_succeeds = false;
    EXPECT_EQ(f.modes.set_screen_mode(1), 1);
    EXPECT_FALSE(f.modes.full_screen());
    ASSERT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.sink.shown[0].number, 105210u);
    EXPECT_EQ(f.quit.load(), 0);
    EXPECT_EQ(f.modes.view(), (Size{800, 600}));
    EXPECT_EQ(f.video.full_screen_requests.back().kind, platform::FullScreenRequest::Kind::kOff);
  }
}

TEST(ScreenModes, AnOutputTooWideIsRefused) {
  ScreenSettings s;
  s.change_resolution = false;
  Fixture f(s);
  // A 10000x7500 desktop: the present state is marked refused, quit is set, and the second message
  // shown carries this number.
  f.video.info = platform::DisplayInfo{0, 0, 0, 10000, 7500, {10000, 7500, 24}, {}};
  f.modes.set_screen_mode(1);
  EXPECT_TRUE(f.modes.present_state().refused);
  EXPECT_EQ(f.quit.load(), 1);
  ASSERT_EQ(f.sink.shown.size(), 2u);
  EXPECT_EQ(f.sink.shown[1].number, 100010u);
}

TEST(ScreenModes, ExposeAndFocusAskForARepaint) {
  Fixture f;
  // Clears any repaint already pending so the next checks see only the expose.
  f.modes.take_repaint(0);
  f.send(Kind::kExposed);
  // take_repaint reports a pending repaint once and then clears it.
  EXPECT_TRUE(f.modes.take_repaint(0));
  EXPECT_FALSE(f.modes.take_repaint(0));
  // Focus with the flag true marks the window active and also asks for a repaint.
  f.modes.on_event({Kind::kFocus, 0, 0, 0, true});
  EXPECT_EQ(f.modes.window(0).active, 1);
  EXPECT_TRUE(f.modes.take_repaint(0));
}

TEST(WindowRequests, RunOnTheMainThread) {
  Fixture f;
  MainThreadQueue queue;
  WindowRequests requests(f.modes, queue);
  std::atomic<int> changed{-1};
  // The call comes from another thread. This thread serves the queue until the result arrives, and
  // the fake's recorded thread shows where set_full_screen ran.
  std::thread frames([&] { changed = requests.set_screen_mode(1); });
  while (changed < 0) queue.serve();
  frames.join();
  EXPECT_EQ(changed.load(), 1);
  EXPECT_EQ(f.video.full_screen_thread, std::this_thread::get_id());

  std::atomic<bool> done{false};
  std::thread::id edited_on;
  std::thread scripts([&] {
    // edit_window also runs its callback on the serving thread before the caller goes on.
    requests.edit_window(0, [&](WindowState& w) {
      w.close_state = 2;
      edited_on = std::this_thread::get_id();
    });
    done = true;
  });
  while (!done) queue.serve();
  scripts.join();
  EXPECT_EQ(f.modes.window(0).close_state, 2);
  EXPECT_EQ(edited_on, std::this_thread::get_id());
}

TEST(PumpBeat, AWaiterWakesOnTheNextPassOrWhenThePassesEnd) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  PumpBeat beat;
  // wait_next waits for a pass after the call; a beat given before it does not wake it.
  EXPECT_FALSE(beat.wait_next(milliseconds(1)));  // no pass came
  beat.beat();
  EXPECT_FALSE(beat.wait_next(milliseconds(1)));  // an earlier pass does not count

  std::atomic<int> woke{-1};
  std::thread waiter([&] { woke = beat.wait_next(hours(1)) ? 1 : 0; });
  while (woke < 0) beat.beat();
  waiter.join();
  EXPECT_EQ(woke.load(), 1);

  std::atomic<bool> stopped_wait{true};
  std::thread late([&] { stopped_wait = beat.wait_next(hours(1)); });
  // After stop, wait_next returns false at once, for this waiter and for later calls.
  beat.stop();  // whether the waiter was already waiting or not, it returns
  late.join();
  EXPECT_FALSE(stopped_wait.load());
  EXPECT_FALSE(beat.wait_next(hours(1)));
}

TEST(MainThreadQueue, ClosingReleasesWaiters) {
  MainThreadQueue queue;
  bool ran = false;
  std::optional<bool> result;
  // run returns an optional<bool>; here it holds false because the queue was closed before the
  // request could run.
  std::thread other([&] { result = queue.run([&] { ran = true; }); });
  // Whether the request was queued before the close or refused after it,
  // it never runs and the caller is not left waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  queue.close();
  other.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(result, std::optional<bool>(false));
}

TEST(FrameMailbox, KeepsTheNewestPictureAndCopiesIt) {
  FrameMailbox box;
  std::vector<std::uint8_t> a(4 * 2 * 2, 1), b(4 * 2 * 2, 2);
  // A second publish for window 0 replaces the first. The pixels are copied at publish, so
  // refilling b with 9 leaves the delivered byte at 2, and dst_x 5 comes from the newer frame.
  box.publish(0, {a.data(), 2, 2, 0, 0, 2, 2});
  box.publish(0, {b.data(), 2, 2, 5, 6, 2, 2});
  b.assign(b.size(), 9);  // the frame thread goes on with its buffer
  // An empty frame for window 3 is delivered with null pixels.
  box.publish(3, {});     // a blank
  std::vector<std::pair<int, std::uint8_t>> seen;
  box.deliver([&](int window, const platform::PresentFrame& f) {
    seen.push_back({window, f.pixels != nullptr ? f.pixels[0] : std::uint8_t{0}});
    if (window == 0) {
      EXPECT_EQ(f.dst_x, 5);
    }
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::uint8_t>>{{0, 2}, {3, 0}}));
  seen.clear();
  // deliver empties the box, so a second delivery finds nothing.
  box.deliver([&](int window, const platform::PresentFrame&) { seen.push_back({window, 0}); });
  EXPECT_TRUE(seen.empty());
}

TEST(DropList, FoldersLongPathsAndReplacement) {
  DropList list;
  const std::string long_path = "/" + std::string(520, 'a');
  // Folders get a trailing backslash, and paths go under Z: with backslashes. The 521-character
  // path and the non-ASCII name are dropped. replace discards the previous entries.
  list.replace({{"/home/ann/pictures", true},
                {"/home/ann/a.png", false},
                {long_path, false},
                {"/tmp/\xF0\x9F\x98\x80.png", false}});  // no CP932 form
  EXPECT_EQ(list.entries(),
            (std::vector<std::string>{"Z:\\home\\ann\\pictures\\", "Z:\\home\\ann\\a.png"}));
  list.replace({{"/tmp/b.png", false}});
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"Z:\\tmp\\b.png"}));
}

}  // namespace
}  // namespace mireta::display

namespace mireta::display {
namespace {

TEST(ScreenModes, AGameLargerThanTheDesktopOpensSmaller) {
  Fixture f({}, {2000, 1500});
  // The game is larger than the desktop, so the window opens at the 960x540 client given here; the
  // output is 4:3 fitted into it, 540 * 4 / 3 = 720.
  f.modes.create_window(0, "Big", {2000, 1500}, {960, 540});
  EXPECT_EQ(f.video.specs.back().width, 960);
  EXPECT_EQ(f.video.specs.back().height, 540);
  EXPECT_EQ(f.modes.output(), (Size{720, 540}));
}

TEST(ScreenModes, MonitorChangeAsksTheGpuToResetOnlyWhenItMatters) {
  struct Case {
    bool gpu, change_resolution, maximised, other_monitor, reset;
  };
  // A reset is asked for only when the GPU is active, resolution changes are on, the window is not
  // maximised and it has moved to another display. take_gpu_reset clears the flag, so the second
  // call is false.
  const Case cases[] = {
      {true, true, false, true, true},   {false, true, false, true, false},
      {true, false, false, true, false}, {true, true, true, true, false},
      {true, true, false, false, false},
  };
  for (const Case& c : cases) {
    ScreenSettings s;
    s.gpu_active = c.gpu;
    s.change_resolution = c.change_resolution;
    Fixture f(s);
    if (c.maximised) f.send(Kind::kMaximised);
    // The window was opened on display 0, so index 1 reads as another monitor.
    if (c.other_monitor) f.video.info->index = 1;
    f.send(Kind::kMoved);
    EXPECT_EQ(f.modes.take_gpu_reset(), c.reset)
        << c.gpu << c.change_resolution << c.maximised << c.other_monitor;
    EXPECT_FALSE(f.modes.take_gpu_reset());
  }
}

TEST(ScreenModes, SizeResetReachesTheScripts) {
  Fixture f;
  f.modes.request_size_reset();
  // The scripts receive menu command 30001, and a GPU reset is requested only when the GPU is
  // active.
  EXPECT_EQ(f.modes.script_events().menu_command.load(), 30001);
  EXPECT_FALSE(f.modes.take_gpu_reset());
  ScreenSettings gpu;
  gpu.gpu_active = true;
  Fixture g(gpu);
  g.modes.request_size_reset();
  EXPECT_TRUE(g.modes.take_gpu_reset());
}

TEST(ScreenModes, TheCloseQuestionNamesTheWindowBeingClosed) {
  Fixture f;
  f.modes.create_window(2, "Sub", {320, 240});
  f.modes.window(2).close_state = 1;
  f.send(Kind::kClose, 2);
  // The question uses the sub-window's title, not the main window's.
  EXPECT_EQ(f.video.questions, (std::vector<std::string>{"Sub|終了します。よろしいですか？"}));
}

}  // namespace
}  // namespace mireta::display
