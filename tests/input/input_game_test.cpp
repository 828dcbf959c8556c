// Games built from the text form read and write the input system variables
// while a fake desktop feeds keys, buttons, the cursor and a stick, one loop
// pass before each frame, on the fixed-step clock.
#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "build/game_builder.h"
#include "engine/engine_fixture.h"
#include "platform/joysticks.h"

namespace mireta::testing {
namespace {

class FakeSticks final : public platform::Joysticks {
 public:
  int detect() override { return 1; }
  int read(platform::JoystickStates& out) override {
    out[0] = stick;
    return 1;
  }
  platform::JoystickState stick;
};

// A 640x480 main window with the focus; events are injected before the
// frame of the same number.
class InputVideo final : public platform::Video {
 public:
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override {
    ++pumps;
    if (handler_ && on_pass) on_pass(pumps, handler_);
    return !close_requested;
  }
  void post_close_request(int window) override {
    if (window == 0) close_requested = true;
  }
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  bool view_size(int index, int& w, int& h) override {
    w = 640;
    h = 480;
    return index == 0;
  }
  void set_input_handler(platform::InputHandler handler) override { handler_ = std::move(handler); }
  // Each read takes the next planned position, then the desktop's middle.
  bool cursor_on_desktop(int& x, int& y) override {
    const bool planned = cursor_reads < cursor_plan.size();
    x = planned ? cursor_plan[cursor_reads].first : 500;
    y = planned ? cursor_plan[cursor_reads].second : 500;
    ++cursor_reads;
    return true;
  }
  platform::Joysticks* joysticks() override { return &sticks; }
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) override {
    if (questions != nullptr) questions->push_back(caption + "|" + text);
    return answer;
  }

  std::function<void(int, const platform::InputHandler&)> on_pass;
  int pumps = 0;
  std::atomic<bool> close_requested{false};  // the frame thread asks too
  std::vector<std::pair<int, int>> cursor_plan;
  std::size_t cursor_reads = 0;
  FakeSticks sticks;
  std::vector<std::string>* questions = nullptr;
  std::optional<bool> answer;

 private:
  platform::InputHandler handler_;
};

// The headless platform's clock, messages and environment with the fake desktop.
class InputPlatform final : public platform::Platform {
 public:
  explicit InputPlatform(std::unique_ptr<platform::HeadlessPlatform> base)
      : base_(std::move(base)) {}
  platform::Clock& clock() override { return base_->clock(); }
  platform::MessageSink& message_sink() override { return base_->message_sink(); }
  platform::Video& video() override { return fake; }
  const platform::Environment& environment() override { return base_->environment(); }
  platform::Spawner& spawner() override { return base_->spawner(); }
  InputVideo fake;

 private:
  std::unique_ptr<platform::HeadlessPlatform> base_;
};

class InputGame : public EngineFixture {
 protected:
  struct Run {
    int status = -1;
    std::uint64_t frames = 0;
    std::string json;
  };
  Run run(const std::string& project, const std::string& script, std::uint64_t frames,
          const std::function<void(InputVideo&)>& setup) {
    build::BuildResult built = build::build_game({project, {{"main.mrs", script}}});
    EXPECT_TRUE(built.ok()) << built.error_text();
    std::string error;
    EXPECT_TRUE(build::write_game(*built.game, game_, error)) << error;
    InputPlatform platform(make_platform());
    setup(platform.fake);
    EngineOptions o = options(frames);
    o.dump_variables_path = (root_ / "vars.json").string();
    Engine engine(platform, o);
    Run r;
    r.status = engine.run();
    r.frames = engine.frame_counter_a();
    r.json = read_text(root_ / "vars.json");
    return r;
  }
  static void expect_values(const std::string& json, int number, const std::string& values) {
    const std::string needle = "\"number\":" + std::to_string(number) + ",";
    const auto at = json.find(needle);
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_NE(json.find("\"values\":[" + values + "]", at), std::string::npos)
        << number << " wanted " << values << "\n"
        << json.substr(at, 200);
  }
};

constexpr const char* kProject = R"(title = "input"
script "main.mrs"
GLOBAL INT held[6] = 0
GLOBAL INT other[12] = 0
GLOBAL INT stick[6] = 0
)";

// Frame k records entry 65's counter into held[k-1]; the rest is read or
// written once.
constexpr const char* kScript = R"(*SYSTEM_START
INPUT_SET joystick=1
held[0] = $144[65]
other[0] = $133
other[1] = $138
other[2] = $145
other[3] = $146
WAIT 1
held[1] = $212
$144[66] = 9
other[4] = $144[66]
$144[66] = -40
stick[0] = $276[0]
stick[1] = $279[0]
stick[2] = $280[0]
stick[3] = $410[0]
stick[4] = $543[1]
stick[5] = $547[33]
WAIT 1
held[2] = $144[65]
other[5] = $144[66]
$144[65] = -3
other[6] = $144[65]
WAIT 1
held[3] = $144[65]
$346 = 7
other[7] = $346
other[8] = $409
$145 = 3
other[9] = $145
other[10] = $480
WAIT 1
held[4] = $144[65]
other[11] = $144[1]
WAIT 1
held[5] = $281[1]
QUIT
)";

TEST_F(InputGame, ScriptsSeeCountersMouseKeysAndSticks) {
  Run r = run(kProject, kScript, 20, [](InputVideo& v) {
    v.sticks.stick = {true, 0, -32768, 0, 1u};  // pushed up, button 1
    v.on_pass = [](int pass, const platform::InputHandler& send) {
      using Kind = platform::InputEvent::Kind;
      if (pass == 1) {
        send({Kind::kKey, 65, true});
        send({Kind::kMotion, 0, false, 100, 50});
        send({Kind::kButton, 1, true});
      }
      if (pass == 3) send({Kind::kButton, 1, false});
      if (pass == 4) send({Kind::kKey, 65, false});
    };
  });
  EXPECT_EQ(r.status, Engine::kExitNormal);
  // Held 3 frames, then released; "any key" (key-map byte 0) pressed once.
  expect_values(r.json, 1000, "1,2,3,-1,-2,1");
  // Mouse 100,50; last key A; last button left; 9 while up is stored as 0;
  // -40 counts on to -41; -3 while down is stored as 0; a press count
  // overwritten; 409 reads 0; last key overwritten; the entry number of
  // key-map byte 65; the left button released 3 frames ago.
  expect_values(r.json, 1001, "100,50,65,1,0,-41,0,7,0,3,65,-3");
  // stick 0: up held, right not; button 1 held; up pressed once; entry
  // numbers 420 and 425.
  expect_values(r.json, 1002, "1,-1,1,1,420,425");
}

TEST_F(InputGame, SwitchedOffDevicesFreezeTheirCounters) {
  constexpr const char* script = R"(*SYSTEM_START
held[0] = $144[65]
INPUT_SET keyboard=0
WAIT 2
held[1] = $144[65]
held[2] = $144[66]
INPUT_SET keyboard=1
WAIT 1
held[3] = $144[65]
QUIT
)";
  Run r = run(kProject, script, 10, [](InputVideo& v) {
    v.on_pass = [](int pass, const platform::InputHandler& send) {
      if (pass <= 2) send({platform::InputEvent::Kind::kKey, 65, pass == 1});
    };
  });
  EXPECT_EQ(r.status, Engine::kExitNormal);
  // Frozen at 1 and -1 while off (the release went unseen); counting on after.
  expect_values(r.json, 1000, "1,1,-1,-1,0,0");
}

// One loop of a few thousand commands per frame: each frame tests the
// cursor at least twice.
constexpr const char* kBusyProject = R"(title = "corners"
debug = 1
script "main.mrs"
GLOBAL INT n = 0
)";
// The same with the scripts on the frame thread.
constexpr const char* kBusyThreadProject = R"(title = "corners"
debug = 1
frame_thread = 1
script "main.mrs"
GLOBAL INT n = 0
)";
constexpr const char* kBusyScript = R"(*SYSTEM_START
LOOP -1
  LOOP 1100
    n += 1
  LOOP_END
  WAIT 1
LOOP_END
)";

TEST_F(InputGame, FourCornersAskToQuit) {
  struct Case {
    std::optional<bool> answer;
    bool quits;
    const char* project;
  };
  const Case cases[] = {{true, true, kBusyProject},
                        {false, false, kBusyProject},
                        {std::nullopt, false, kBusyProject},
                        {true, true, kBusyThreadProject}};
  for (const Case& c : cases) {
    std::vector<std::string> questions;
    Run r = run(c.project, kBusyScript, 12, [&](InputVideo& v) {
      v.questions = &questions;
      v.answer = c.answer;
      // The cursor is read at every 1024th command: the corners at the
      // 2nd to 5th reads, in no particular order.
      v.cursor_plan = {{500, 500}, {1919, 1079}, {0, 0}, {3, 1075}, {1912, 4}};
    });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "[デバッグ機能]|マウスによる画面四隅への移動を検出しました。\n\n"
              "強制的に終了します。よろしいですか？");
    EXPECT_EQ(r.status, Engine::kExitNormal);
    if (c.quits) {
      EXPECT_LT(r.frames, 12u);
    } else {
      EXPECT_EQ(r.frames, 12u);
    }
  }
}

}  // namespace
}  // namespace mireta::testing
