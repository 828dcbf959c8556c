// The main window at start-up: the project's frame and sizing switches shape
// it, and a desktop that cannot make it ends the start with a box.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "resource/appended_block.h"

#include "display/display_options.h"
#include "engine/window_presenter.h"
#include "engine_fixture.h"
#include "qbn_writer/expression_assembler.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta::testing {
namespace {

// A desktop of 1920 x 1080 whose windows open; closing the main window
// ends the pumping. The tests' desktops below change what they need.
class DesktopVideo : public platform::Video {
 public:
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override { return !closing_; }
  void post_close_request(int window) override {
    if (window == 0) closing_ = true;
  }
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  bool open_window(int, const platform::WindowSpec&) override { return true; }

 protected:
  std::atomic<bool> closing_{false};
};

// A desktop whose windows open or fail as told.
class WindowVideo final : public DesktopVideo {
 public:
  explicit WindowVideo(bool opens) : opens_(opens) {}
  bool open_window(int, const platform::WindowSpec& spec) override {
    specs.push_back(spec);
    return opens_;
  }
  void set_screen_saver_allowed(bool allowed) override { screen_saver.push_back(allowed); }

  std::vector<platform::WindowSpec> specs;
  std::vector<bool> screen_saver;

 private:
  bool opens_;
};

class EngineWindow : public EngineFixture {
 protected:
  // Makes `video` the desktop of `platform`; the caller keeps a reference.
  template <class V>
  static V& use_video(platform::HeadlessPlatform& platform, std::unique_ptr<V> video) {
    V& ref = *video;
    platform.set_video(std::move(video));
    return ref;
  }
  // A run with windows, ended after `frames` frames.
  EngineOptions windowed(std::uint64_t frames) const {
    EngineOptions o = options(frames);
    o.headless = false;
    return o;
  }
};

TEST_F(EngineWindow, TheProjectSwitchesShapeTheMainWindow) {
  struct Case {
    std::uint32_t frame, sizing;
    bool framed, resizable, skip_taskbar;
  };
  const Case cases[] = {
      {1, 1, true, true, false},
      {1, 0, true, false, false},
      {0, 1, false, true, true},
      {0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame) + std::to_string(c.sizing));
    qbn_writer::MinimalGameOptions o;
    o.config.window_frame = c.frame;
    o.config.window_creation = c.sizing;
    std::filesystem::remove_all(game_);
    write_game(o);
    auto platform = make_platform();
    WindowVideo& v = use_video(*platform, std::make_unique<WindowVideo>(true));
    EngineOptions opts = windowed(2);
    Engine engine(*platform, opts);
    EXPECT_EQ(engine.run(), Engine::kExitNormal);
    ASSERT_EQ(v.specs.size(), 1u);
    EXPECT_EQ(v.specs[0].framed, c.framed);
    EXPECT_EQ(v.specs[0].resizable, c.resizable);
    EXPECT_EQ(v.specs[0].skip_taskbar, c.skip_taskbar);
    EXPECT_FALSE(v.specs[0].always_on_top);
    EXPECT_TRUE(v.specs[0].main);
  }
}

TEST_F(EngineWindow, ScriptsKeepTheScreenSaverOff) {
  // ENGINE_SET suppress-screen-saver=1, then wait a frame for ever.
  qbn_writer::MinimalGameOptions o;
  o.commands = qbn_writer::standard_command_definitions();
  qbn_writer::ExpressionAssembler one;
  one.byte_number(1);
  qbn_writer::CommandEntry suppress{91, 0, 1, {{0, 1, 0, one.bytes()}}, std::nullopt};
  qbn_writer::CommandEntry wait{102, 0, 1, {{0, 1, 0, one.bytes()}}, std::nullopt};
  o.scripts = {qbn_writer::ScriptFile{{suppress, wait, qbn_writer::jump_command("SYSTEM_START")}}};
  write_game(o);
  auto platform = make_platform();
  WindowVideo& v = use_video(*platform, std::make_unique<WindowVideo>(true));
  EngineOptions opts = windowed(4);
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  // Allowed from the start, as the desktop has it; off once the scripts ask.
  EXPECT_EQ(v.screen_saver, (std::vector<bool>{true, false}));
}

TEST_F(EngineWindow, AsScreenSaverTheWindowCoversTheDesktopAndStaysOnTop) {
  write_game();
  // A copy of this test program with a screen-saver block appended.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<std::uint8_t> exe((std::istreambuf_iterator<char>(in)), {});
  const auto preview = encode_preview_bitmap({2, 2, std::vector<std::uint8_t>(12, 0x80)});
  const auto bytes = append_block(exe, preview, std::vector<std::uint8_t>(64, 0));
  const auto saver = root_ / "saver";
  std::ofstream(saver, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  auto platform = make_platform();
  WindowVideo& v = use_video(*platform, std::make_unique<WindowVideo>(true));
  EngineOptions opts = windowed(2);
  opts.executable_path = saver.string();
  opts.game_args = {"/s"};
  Engine engine(*platform, opts);
  engine.run();
  ASSERT_TRUE(engine.flags().screen_saver);
  ASSERT_EQ(v.specs.size(), 1u);
  EXPECT_EQ(v.specs[0].width, 1920);
  EXPECT_EQ(v.specs[0].height, 1080);
  EXPECT_TRUE(v.specs[0].always_on_top);
}

TEST_F(EngineWindow, NoMainWindowEndsTheStartWithABox) {
  write_game();
  auto platform = make_platform();
  platform->set_video(std::make_unique<WindowVideo>(false));
  EngineOptions opts = windowed(2);
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitFatal);  // not a success for whoever started it
  ASSERT_EQ(sinks_[0]->shown.size(), 1u);
  EXPECT_EQ(sinks_[0]->shown[0].caption, "エラー");
  EXPECT_EQ(sinks_[0]->shown[0].text, "ウィンドウが生成できませんでした。");
  EXPECT_EQ(sinks_[0]->shown[0].number, 0u);
  EXPECT_EQ(engine.program(), nullptr);  // no script was loaded
  EXPECT_EQ(engine.frame_counter_a(), 0u);
}

// Scripts paused from their first command in frame-thread mode: the frame
// thread must leave the events to the main thread, and closing still ends
// the run.
class PausingVideo final : public DesktopVideo {
 public:
  bool pump_events() override {
    if (std::this_thread::get_id() != main_) off_main_thread = true;
    if (++pumps == 50) engine->request_close();
    return !closing_;
  }
  // Before the frame thread starts: scripts stop while the main window is
  // inactive, and it is.
  void set_input_handler(platform::InputHandler handler) override {
    engine->interpreter()->settings().run_when_inactive = 0;
    handler({platform::InputEvent::Kind::kFocus, 0, false});
  }

  Engine* engine = nullptr;
  std::atomic<bool> off_main_thread{false};
  std::atomic<int> pumps{0};

 private:
  std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(EngineWindow, PausedScriptsOnTheFrameThreadLeaveTheEventsToTheMainThread) {
  qbn_writer::MinimalGameOptions o;
  o.config.frame_thread = 1;
  write_game(o);
  auto platform = make_platform();
  PausingVideo& v = use_video(*platform, std::make_unique<PausingVideo>());
  EngineOptions opts = windowed(1000);
  Engine engine(*platform, opts);
  v.engine = &engine;
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  EXPECT_FALSE(v.off_main_thread.load());
  EXPECT_GE(v.pumps.load(), 50);
  EXPECT_EQ(engine.frame_counter_a(), 1u);  // the first frame waited until the end
  EXPECT_EQ(engine.frame_thread_state(), ThreadState::kFinished);
  EXPECT_EQ(engine.interpreter()->settings().paused, 1);
}

// Single-thread mode: the main window is inactive from the start and gets
// the focus back on the twentieth loop pass.
class RefocusVideo final : public DesktopVideo {
 public:
  bool pump_events() override {
    if (++pumps == 20) handler_({platform::InputEvent::Kind::kFocus, 0, true});
    return !closing_;
  }
  void set_input_handler(platform::InputHandler handler) override {
    handler_ = std::move(handler);
    engine->interpreter()->settings().run_when_inactive = 0;
    handler_({platform::InputEvent::Kind::kFocus, 0, false});
  }

  Engine* engine = nullptr;
  int pumps = 0;

 private:
  platform::InputHandler handler_;
};

TEST_F(EngineWindow, ScriptsWaitForTheMainWindowToBeActiveAgain) {
  write_game(waiting_game());
  auto platform = make_platform();
  RefocusVideo& v = use_video(*platform, std::make_unique<RefocusVideo>());
  EngineOptions opts = windowed(5);
  Engine engine(*platform, opts);
  v.engine = &engine;
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  EXPECT_EQ(engine.frame_counter_a(), 5u);
  EXPECT_GE(v.pumps, 20);  // the paused scripts kept the events flowing
  EXPECT_EQ(engine.interpreter()->settings().paused, 0);
  EXPECT_EQ(engine.interpreter()->settings().window_active, 1);
}

// Two windows of 640 x 480; the cursor moves over the main window on the
// first loop pass and over sub-window 1 on the second.
class TwoWindowVideo final : public DesktopVideo {
 public:
  bool pump_events() override {
    using Kind = platform::InputEvent::Kind;
    ++pumps_;
    if (handler_ && pumps_ == 1) handler_({Kind::kMotion, 0, false, 100, 50, 0});
    if (handler_ && pumps_ == 2) handler_({Kind::kMotion, 0, false, 5, 7, 1});
    return !closing_;
  }
  bool view_size(int index, int& w, int& h) override {
    w = 640;
    h = 480;
    return index <= 1;
  }
  void set_input_handler(platform::InputHandler handler) override { handler_ = std::move(handler); }

 private:
  platform::InputHandler handler_;
  int pumps_ = 0;
};

TEST_F(EngineWindow, EachWindowKeepsItsOwnCursorPosition) {
  write_game(waiting_game());
  auto platform = make_platform();
  platform->set_video(std::make_unique<TwoWindowVideo>());
  Engine engine(*platform, options(4));
  engine.run();
  using input::MousePosition;
  EXPECT_EQ(engine.input_devices().mouse(0), (MousePosition{100, 50, 0, 0}));
  // Window 1 has no game size yet: its position is its own, outside.
  EXPECT_EQ(engine.input_devices().mouse(1), (MousePosition{5, 7, 1, 1}));
  EXPECT_EQ(engine.input_devices().mouse(2), MousePosition{});
}

// The player's window choices on SDL's dummy video driver: the main window
// opens at the chosen multiple of the game's size (the largest the desktop
// holds when that is too large), or covers the screen.
TEST(PlayerWindow, ScaleAndFullScreenShapeTheMainWindowOnSdl) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  struct Case {
    int scale;
    bool full_screen;
    int want_w, want_h;  // windowed
  };
  const Case cases[] = {
      {0, false, 320, 240}, {2, false, 640, 480}, {16, false, 960, 720}, {0, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    auto platform = platform::make_sdl_platform();
    ASSERT_NE(platform, nullptr);
    const platform::DesktopMode desktop = platform->video().desktop_mode();
    ASSERT_GE(desktop.width, 960) << "the dummy desktop is 1024 x 768";
    platform::RecordingMessageSink sink;
    EngineOptions options;
    ProcessFlags flags;
    Messages messages(sink, flags.quit);
    EngineClock clock(platform->clock(), true);
    InputPump input(platform->video());
    WindowPresenter presenter(*platform, options, flags, messages, clock, input);
    vm::ProjectConfig config;
    config.screen_width = 320;
    config.screen_height = 240;
    config.title = "t";
    display::DisplayOptions choices;
    choices.window_scale = c.scale;
    choices.full_screen = c.full_screen;
    ASSERT_TRUE(presenter.start_windows(nullptr, &config, desktop, choices, [] {}));
    platform->video().pump_events();
    EXPECT_EQ(platform->video().full_screen(0), c.full_screen);
    int w = 0, h = 0;
    ASSERT_TRUE(platform->video().view_size(0, w, h));
    if (!c.full_screen) {
      EXPECT_EQ(w, c.want_w);
      EXPECT_EQ(h, c.want_h);
    }
    presenter.stop();
    EXPECT_FALSE(platform->video().full_screen(0)) << "full screen is left at the end";
  }
}

}  // namespace
}  // namespace mireta::testing
