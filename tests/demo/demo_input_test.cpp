// The bundled demo played by a fake player: keys, the wheel and mouse
// clicks are pressed when the demo's own variables show the screen that
// takes them (the title menu, a shown line, the game menu, the slots),
// then what the screens did is read back from the variables and files.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "vm/interpreter.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;
using Kind = platform::InputEvent::Kind;

const fs::path kDemo = MIRETA_BINARY_DIR "/games/demo";
const fs::path kDemoSource = MIRETA_SOURCE_DIR "/games/demo";

// The demo's global variables by name, numbered in the order the project
// declares them.
std::map<std::string, std::uint32_t> demo_variable_numbers() {
  std::ifstream in(kDemoSource / "project.txt");
  std::map<std::string, std::uint32_t> numbers;
  std::string line;
  std::uint32_t next = 1000;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string scope, type, name;
    if (!(words >> scope >> type >> name) || scope != "GLOBAL") continue;
    numbers[name.substr(0, name.find('['))] = next++;
  }
  return numbers;
}

// Reads the demo's variables while it runs.
class Vars {
 public:
  Vars(vm::Interpreter& in, const std::map<std::string, std::uint32_t>& numbers)
      : in_(in), numbers_(numbers) {}
  std::int64_t operator()(const std::string& name, std::uint64_t element = 0) const {
    return in_.variables().get_integer(numbers_.at(name), element);
  }

 private:
  vm::Interpreter& in_;
  const std::map<std::string, std::uint32_t>& numbers_;
};

// One thing the player does: when `ready` has held for a few frames (the
// screen has settled), press `code` (a key, a mouse button at x, y, or
// wheel notches) and let it go the next frame. `look` reads what the press
// did, just before the next press.
struct Press {
  std::function<bool(const Vars&)> ready;
  Kind kind;
  int code;
  int x = 0, y = 0;
  std::function<std::int64_t(const Vars&)> look = nullptr;
};

constexpr int kEnter = 13, kEscape = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

Press key(int code, std::function<bool(const Vars&)> ready = nullptr,
          std::function<std::int64_t(const Vars&)> look = nullptr) {
  return {std::move(ready), Kind::kKey, code, 0, 0, std::move(look)};
}

// The screens, told by the variables their routines keep.
bool title_menu(const Vars& v) {
  return v("m_count") == 3 && v("m_y") == 250 && v("result") == -1;
}
bool game_menu(const Vars& v) {
  return v("m_count") == 7 && v("result") == -1;
}
bool slot_menu(const Vars& v) {
  return v("m_count") == 3 && v("m_y") == 60 && v("result") == -1;
}
// The scene's line is shown whole and waits for the player: its wait loop
// counts frames (the count stands still while the text is still coming).
std::function<bool(const Vars&)> line_waiting(int scene, int line) {
  auto last = std::make_shared<std::int64_t>(-1);
  return [=](const Vars& v) {
    const std::int64_t frames = v("frames");
    const bool counting = frames > *last;
    *last = frames;
    return v("scene_no") == scene && v("line") == line && counting;
  };
}

// A fake desktop with one 640x480 window that has the focus; before each
// frame it plays the next press when its screen is there.
class PlayerVideo final : public platform::Video {
 public:
  PlayerVideo(std::vector<Press> presses, const std::map<std::string, std::uint32_t>& numbers)
      : presses_(std::move(presses)), numbers_(numbers) {}

  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override {
    if (engine != nullptr && handler_ && engine->interpreter() != nullptr) step();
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

  Engine* engine = nullptr;
  bool close_requested = false;
  std::size_t done = 0;             // presses made
  std::vector<std::int64_t> looks;  // what each press's `look` read

 private:
  static constexpr int kSettle = 10;  // frames a screen shows before a press

  void step() {
    const Vars v(*engine->interpreter(), numbers_);
    if (release_) {
      const Press& p = presses_[done - 1];
      if (p.kind != Kind::kWheel) handler_({p.kind, p.code, false, p.x, p.y});
      release_ = false;
      return;
    }
    if (done == presses_.size()) {
      finish_looks(v);
      return;
    }
    const Press& p = presses_[done];
    settled_ = (!p.ready || p.ready(v)) ? settled_ + 1 : 0;
    if (settled_ < kSettle) return;
    finish_looks(v);
    if (p.kind == Kind::kButton) handler_({Kind::kMotion, 0, false, p.x, p.y});
    handler_({p.kind, p.code, true, p.x, p.y});
    settled_ = 0;
    release_ = true;
    ++done;
  }
  // The looks of the presses made so far and not yet read.
  void finish_looks(const Vars& v) {
    for (; looked_ < done; ++looked_)
      if (presses_[looked_].look) looks.push_back(presses_[looked_].look(v));
  }

  std::vector<Press> presses_;
  const std::map<std::string, std::uint32_t>& numbers_;
  platform::InputHandler handler_;
  int settled_ = 0;
  bool release_ = false;
  std::size_t looked_ = 0;
};

class DemoInput : public EngineFixture {
 protected:
  struct Played {
    int status = -1;
    std::uint64_t frames = 0;
    std::size_t done = 0;
    std::vector<std::int64_t> looks;
    std::string json;
    std::vector<std::uint32_t> messages;
  };

  // Plays the demo with these presses and game arguments; the save folder
  // stays between plays of one test.
  Played play(std::vector<Press> presses, std::vector<std::string> game_args = {}) {
    auto platform = make_platform();
    auto video = std::make_unique<PlayerVideo>(std::move(presses), numbers_);
    PlayerVideo& player = *video;
    platform->set_video(std::move(video));
    EngineOptions o = options(20000);
    o.game_dir = kDemo.string();
    o.game_args = std::move(game_args);
    o.save_dir = (root_ / "save").string();
    o.dump_variables_path = (root_ / "vars.json").string();
    Engine engine(*platform, o);
    player.engine = &engine;
    Played r;
    r.status = engine.run();
    r.frames = engine.frame_counter_a();
    r.done = player.done;
    r.looks = player.looks;
    r.json = read_text(root_ / "vars.json");
    for (const auto& m : sinks_.back()->shown) r.messages.push_back(m.number);
    return r;
  }

  // The dumped values of a demo variable, as the dump writes them.
  std::string values(const Played& r, const std::string& name) const {
    const std::string needle = "\"number\":" + std::to_string(numbers_.at(name)) + ",";
    const std::size_t at = r.json.find(needle);
    if (at == std::string::npos) return "(missing)";
    const std::size_t open = r.json.find("\"values\":[", at) + 10;
    return r.json.substr(open, r.json.find(']', open) - open);
  }

  const std::map<std::string, std::uint32_t> numbers_ = demo_variable_numbers();
};

// Presses that start a new game from the title and wait until the first
// line is shown and waiting for the player.
std::vector<Press> new_game() {
  return {key(kEnter, title_menu), key(kEscape, line_waiting(1, 1))};
}

// Goes on through the lines until `scene`'s line `line` is shown.
void read_on_to(std::vector<Press>& presses, int scene, int line) {
  presses.push_back(key(kEnter, line_waiting(scene, line)));
}

// From the open game menu: quit the game (the sixth item, two up from the first).
void quit_from_menu(std::vector<Press>& presses) {
  presses.push_back(key(kUp, game_menu));
  presses.push_back(key(kUp));
  presses.push_back(key(kEnter));
}

TEST_F(DemoInput, SettingsChangedByKeysAndTheMouseTakeEffectAndAreKeptAcrossRuns) {
  auto speed = [](const Vars& v) { return v("sys", 0); };
  auto volume = [](const Vars& v) { return v("sys", 1); };
  // Escape on the first line opened the game menu; the third item is the
  // settings (text speed 2 and music volume 8 at first).
  std::vector<Press> presses = new_game();
  presses.push_back(key(kDown, game_menu));
  presses.push_back(key(kDown));
  presses.push_back(key(kEnter));
  presses.push_back(key(kRight, nullptr, speed));                    // speed 3
  presses.push_back(key(kRight, nullptr, speed));                    // 4
  presses.push_back(key(kRight, nullptr, speed));                    // stays 4
  presses.push_back(key(kDown));                                     // the volume row
  presses.push_back(key(kLeft, nullptr, volume));                    // 7
  presses.push_back(key(kLeft, nullptr, volume));                    // 6
  presses.push_back(key(kUp, nullptr, volume));                      // the speed row again
  presses.push_back({nullptr, Kind::kButton, 1, 100, 165, speed});   // the bar's first step: 0
  presses.push_back({nullptr, Kind::kButton, 1, 200, 265, volume});  // (200-65)/30 = 4
  presses.push_back(key(kEscape));                                   // back to the line
  presses.push_back(key(kEscape, [](const Vars& v) { return v("m_count") == 7; }));
  quit_from_menu(presses);
  const std::size_t count = presses.size();
  Played first = play(std::move(presses));
  ASSERT_EQ(first.status, Engine::kExitNormal);
  EXPECT_EQ(first.messages, std::vector<std::uint32_t>{});
  EXPECT_EQ(first.done, count) << "every press found its screen";
  EXPECT_EQ(first.looks, (std::vector<std::int64_t>{3, 4, 4, 7, 6, 6, 0, 4}));
  EXPECT_EQ(values(first, "sys").substr(0, 3), "0,4");
  EXPECT_EQ(values(first, "delay"), "60") << "speed 0 reveals a character each 60 ms";
  EXPECT_EQ(values(first, "request"), "3") << "left through the menu's quit";
  EXPECT_TRUE(fs::exists(root_ / "save" / "sys.sd"));

  // The next run (stopping at the title) starts with those settings.
  Played second = play({}, {"0", "0"});
  ASSERT_EQ(second.status, Engine::kExitNormal);
  EXPECT_EQ(values(second, "sys").substr(0, 3), "0,4");
  EXPECT_EQ(values(second, "delay"), "60");
}

TEST_F(DemoInput, TheBacklogScrollsByKeysAndTheWheelAndClosesPastTheNewestLine) {
  auto top = [](const Vars& v) { return v("log_top"); };
  // Eight lines are read: the room's five and the park's first three. The
  // backlog shows six, from the third.
  std::vector<Press> presses = {key(kEnter, title_menu)};
  for (int line = 1; line <= 5; ++line) read_on_to(presses, 1, line);
  for (int line = 1; line <= 2; ++line) read_on_to(presses, 2, line);
  presses.push_back(key(kUp, line_waiting(2, 3), top));
  presses.push_back(key(kUp, nullptr, top));
  presses.push_back({nullptr, Kind::kWheel, 1, 0, 0, top});
  presses.push_back(key(kUp, nullptr, top));  // already the oldest
  presses.push_back(key(kDown, nullptr, top));
  presses.push_back({nullptr, Kind::kWheel, -1, 0, 0, top});
  presses.push_back(key(kDown, nullptr, [](const Vars& v) { return v("log_count"); }));  // closes
  presses.push_back(key(kEscape));  // the line waits again: the game menu
  quit_from_menu(presses);
  const std::size_t count = presses.size();
  Played r = play(std::move(presses));
  ASSERT_EQ(r.status, Engine::kExitNormal);
  EXPECT_EQ(r.messages, std::vector<std::uint32_t>{});
  EXPECT_EQ(r.done, count) << "every press found its screen";
  EXPECT_EQ(r.looks, (std::vector<std::int64_t>{2, 1, 0, 0, 1, 2, 8}));
  EXPECT_EQ(values(r, "line"), "3");
}

TEST_F(DemoInput, AGameSavedThroughTheMenuLoadsBackToItsLine) {
  // Saved into slot 2 on the room's third line, read on to the fifth, then
  // loaded from the menu's second item: the story comes back to the third.
  std::vector<Press> presses = {key(kEnter, title_menu)};
  read_on_to(presses, 1, 1);
  read_on_to(presses, 1, 2);
  presses.push_back(key(kEscape, line_waiting(1, 3)));
  presses.push_back(key(kEnter, game_menu));  // save
  presses.push_back(key(kDown, slot_menu));
  presses.push_back(key(kEnter, nullptr, [](const Vars& v) { return v("saves"); }));
  presses.push_back(key(kEnter, line_waiting(1, 3)));
  read_on_to(presses, 1, 4);
  presses.push_back(key(kEscape, line_waiting(1, 5)));
  presses.push_back(key(kDown, game_menu));
  presses.push_back(key(kEnter));  // load
  presses.push_back(key(kDown, slot_menu));
  presses.push_back(key(kEnter, nullptr, [](const Vars& v) { return v("loads"); }));
  auto back_at_line_3 = line_waiting(1, 3);
  presses.push_back(
      key(kEscape, [=](const Vars& v) { return back_at_line_3(v) && v("loads") == 1; }));
  quit_from_menu(presses);
  const std::size_t count = presses.size();
  Played r = play(std::move(presses));
  ASSERT_EQ(r.status, Engine::kExitNormal);
  EXPECT_EQ(r.messages, std::vector<std::uint32_t>{});
  EXPECT_EQ(r.done, count) << "every press found its screen";
  EXPECT_EQ(r.looks, (std::vector<std::int64_t>{1, 1}));
  EXPECT_EQ(values(r, "scene_no"), "1");
  EXPECT_EQ(values(r, "line"), "3");
  EXPECT_EQ(values(r, "sys").substr(0, 9), "2,8,0,1,0") << "slot 2 used";
  EXPECT_TRUE(fs::exists(root_ / "save" / "slot2.sd"));
}

// Auto mode (A on the first line) reads on by itself; the player only
// answers the choice. The ending's card leads back to the title, where the
// player quits.
TEST_F(DemoInput, AutoModeReadsBothBranchesToTheirEndings) {
  constexpr int kAutoKey = 65;
  auto choice_menu = [](const Vars& v) { return v("m_count") == 2 && v("result") == -1; };
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    std::vector<Press> presses = {
        key(kEnter, title_menu),
        key(kAutoKey, line_waiting(1, 1), [](const Vars& v) { return v("auto_mode"); })};
    if (answer == 2) presses.push_back(key(kDown, choice_menu));
    presses.push_back(key(kEnter, choice_menu));
    // Back at the title after the ending: quit, the third item.
    presses.push_back(key(kDown, [](const Vars& v) { return title_menu(v) && v("ending") > 0; }));
    presses.push_back(key(kDown));
    presses.push_back(key(kEnter));
    const std::size_t count = presses.size();
    Played r = play(std::move(presses));
    ASSERT_EQ(r.status, Engine::kExitNormal);
    EXPECT_EQ(r.messages, std::vector<std::uint32_t>{});
    EXPECT_EQ(r.done, count) << "every press found its screen";
    EXPECT_EQ(r.looks, std::vector<std::int64_t>{1}) << "A switched auto mode on";
    EXPECT_EQ(values(r, "choice"), std::to_string(answer));
    EXPECT_EQ(values(r, "ending"), std::to_string(answer));
    EXPECT_EQ(values(r, "scene_no"), std::to_string(2 + answer));
    EXPECT_EQ(values(r, "auto_mode"), "0") << "the title switches it off";
  }
}

}  // namespace
}  // namespace mireta::testing
