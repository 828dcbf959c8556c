// Every box of the engine goes through its own dialog: drawn on the
// desktop's dialog surface and answered by the input that reaches it; the
// platform's sink only without a desktop, or with ASCII text when no font
// loads.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/dialog_boxes.h"
#include "engine/engine.h"
#include "engine_fixture.h"
#include "platform/platform.h"

namespace mireta {
namespace {

using platform::DialogAnswer;
using platform::DialogInput;
using platform::DialogKey;
using platform::DialogKind;
using platform::DialogRequest;

// What the surfaces saw, and the input they hand out, batch by batch.
struct SurfaceLog {
  // Each wait_input takes the front batch; once the script is empty, the surface answers with a
  // close.
  std::deque<std::vector<DialogInput>> script;
  std::vector<std::string> captions;
  int pictures = 0;
  bool picture_inside = true;  // every picture lay inside the area
  // Set once any shown pixel has a non-zero fourth byte.
  bool picture_inked = false;
  bool text_input = false;  // text input was ever on
};

// A 640 x 480 surface at scale 1.0 that only records what it is shown and replays scripted input.
class FakeSurface final : public platform::DialogSurface {
 public:
  explicit FakeSurface(SurfaceLog& log) : log_(log) {}
  platform::DialogArea area() override { return {640, 480, 1.0}; }
  void show(const platform::DialogPicture& p) override {
    ++log_.pictures;
    // A zero or negative width also counts as lying outside.
    if (p.x < 0 || p.y < 0 || p.x + p.width > 640 || p.y + p.height > 480 || p.width <= 0)
      log_.picture_inside = false;
    // Checks byte 3 of each four-byte pixel and stops at the first inked one.
    for (int i = 0; i < p.width * p.height && !log_.picture_inked; ++i)
      log_.picture_inked = p.pixels[4 * i + 3] != 0;
  }
  // The wait time is ignored, and it always returns true.
  bool wait_input(std::vector<DialogInput>& out, int) override {
    if (log_.script.empty()) {
      DialogInput close;
      close.kind = DialogInput::Kind::kClose;  // nothing more to say: the box is closed
      out.push_back(close);
      return true;
    }
    // Replaces out with the batch rather than appending to it.
    out = log_.script.front();
    log_.script.pop_front();
    return true;
  }
  // Turning text input off never clears the flag.
  void set_text_input(bool on, int, int, int, int) override { log_.text_input |= on; }

 private:
  SurfaceLog& log_;
};

// A minimal desktop whose dialog surfaces all write to one shared log. ask_yes_no forwards to the
// question handler once one is set, and otherwise gives nullopt.
class DialogVideo final : public platform::Video {
 public:
  explicit DialogVideo(SurfaceLog& log) : log_(log) {}
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override { return true; }
  void post_close_request(int) override {}
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}
  void set_question_handler(platform::QuestionHandler h) override { handler_ = std::move(h); }
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) override {
    return handler_ ? handler_(caption, text) : std::nullopt;
  }
  std::unique_ptr<platform::DialogSurface> open_dialog_surface(const std::string& c) override {
    // Each surface opened logs its caption, so the tests can count surfaces.
    log_.captions.push_back(c);
    return std::make_unique<FakeSurface>(log_);
  }

 private:
  SurfaceLog& log_;
  platform::QuestionHandler handler_;
};

DialogInput key(DialogKey k, char32_t letter = 0) {
  DialogInput in;
  in.kind = DialogInput::Kind::kKey;
  in.key = k;
  in.letter = letter;
  return in;
}

// A headless platform with a recording sink; sink stays usable through the raw pointer after
// ownership moves. Without a desktop, no DialogVideo is set.
struct Desk {
  SurfaceLog log;
  platform::HeadlessPlatform platform;
  platform::RecordingMessageSink* sink = nullptr;
  explicit Desk(bool desktop = true) {
    auto s = std::make_unique<platform::RecordingMessageSink>();
    sink = s.get();
    platform.set_message_sink(std::move(s));
    if (desktop) platform.set_video(std::make_unique<DialogVideo>(log));
  }
};

bool have_fonts() {
  // The static keeps the font lookup to a single enumeration for all the tests.
  static const bool any = !text::FontList::enumerate(nullptr).empty();
  return any;
}

// Each case expects its key to give the listed answer on the surface, with nothing reaching the
// sink. It also expects at least two pictures, all inside the area and inked, and exactly one
// surface opened.
TEST(DialogBoxes, EveryKindIsDrawnAndAnsweredOnTheSurface) {
  if (!have_fonts()) GTEST_SKIP() << "no fonts";
  DialogRequest error;
  error.kind = DialogKind::kErrorDialog;
  error.number = 104060;
  error.caption = "MIRETA Debug Info.";
  error.text = "[qsl.qbn]ファイルが\n存在しません。";
  error.edit_button = true;
  DialogRequest box;
  box.kind = DialogKind::kSystemBox;
  box.text = "指定された解像度に変更できません。";
  DialogRequest question;
  question.kind = DialogKind::kQuestionBox;
  question.caption = "質問";
  question.text = "セーブしますか？";
  question.buttons = platform::BoxButtons::kYesNoCancel;
  const struct {
    const char* name;
    DialogRequest request;
    std::vector<DialogInput> input;
    DialogAnswer answer;
  } cases[] = {
      {"error, Enter", error, {key(DialogKey::kEnter)}, DialogAnswer::kEdit},
      {"error, X", error, {key(DialogKey::kOther, U'X')}, DialogAnswer::kExit},
      {"system box, Space", box, {key(DialogKey::kSpace)}, DialogAnswer::kOk},
      {"question, Escape", question, {key(DialogKey::kEscape)}, DialogAnswer::kCancel},
      {"question, N", question, {key(DialogKey::kOther, U'N')}, DialogAnswer::kNo},
  };
  for (const auto& c : cases) {
    Desk desk;
    DialogBoxes boxes(desk.platform);
    desk.log.script.push_back({});  // a first wake-up with nothing in it
    desk.log.script.push_back(c.input);
    EXPECT_EQ(boxes.show(c.request), c.answer) << c.name;
    EXPECT_TRUE(desk.sink->shown.empty()) << c.name;
    EXPECT_GE(desk.log.pictures, 2) << c.name;
    EXPECT_TRUE(desk.log.picture_inside) << c.name;
    EXPECT_TRUE(desk.log.picture_inked) << c.name;
    ASSERT_EQ(desk.log.captions.size(), 1u) << c.name;
    EXPECT_EQ(desk.log.captions[0], c.request.caption) << c.name;
  }
}

TEST(DialogBoxes, TextEntryAndTheDesktopsQuestions) {
  if (!have_fonts()) GTEST_SKIP() << "no fonts";
  Desk desk;
  DialogBoxes boxes(desk.platform);
  platform::TextInputRequest entry;
  entry.prompt = "名前";
  entry.cancel_button = true;
  DialogInput typed;
  typed.kind = DialogInput::Kind::kText;
  typed.text = "ミレタ";
  // Text, then Enter, returns the typed text and turns text input on. With a cancel button, Escape
  // returns nullopt.
  desk.log.script = {{typed}, {key(DialogKey::kEnter)}};
  EXPECT_EQ(boxes.ask_text(entry), "ミレタ");
  EXPECT_TRUE(desk.log.text_input);
  desk.log.script = {{key(DialogKey::kEscape)}};
  EXPECT_EQ(boxes.ask_text(entry), std::nullopt);

  // The close and corner-exit questions come through the desktop's ask_yes_no.
  boxes.install();
  // After install, the desktop's ask_yes_no is answered by the box: Y gives true and Escape gives
  // false.
  desk.log.script = {{key(DialogKey::kOther, U'Y')}};
  EXPECT_EQ(desk.platform.video().ask_yes_no("demo", "終了します。よろしいですか？"), true);
  desk.log.script = {{key(DialogKey::kEscape)}};
  EXPECT_EQ(desk.platform.video().ask_yes_no("demo", "終了します。よろしいですか？"), false);
  desk.log.script = {};  // closed without an answer: No
  // The empty script makes the surface close, which counts as No.
  EXPECT_EQ(desk.platform.video().ask_yes_no("demo", "?"), false);
  EXPECT_TRUE(desk.sink->shown.empty());
}

// With no desktop, the box passes its text to the sink unchanged and returns the sink's scripted
// answer.
TEST(DialogBoxes, WithoutADesktopTheSinkAnswers) {
  Desk desk(false);
  int loads = 0;
  DialogBoxes boxes(desk.platform, [&] {
    ++loads;
    return text::FontList();
  });
  DialogRequest r;
  r.kind = DialogKind::kErrorDialog;
  r.number = 100010;
  r.text = "メモリ不足です。";
  desk.sink->next_answers = {DialogAnswer::kEdit};
  EXPECT_EQ(boxes.show(r), DialogAnswer::kEdit);
  ASSERT_EQ(desk.sink->shown.size(), 1u);
  EXPECT_EQ(desk.sink->shown[0].text, r.text);  // unchanged: the headless line
  desk.sink->next_texts = {std::string("typed")};
  EXPECT_EQ(boxes.ask_text({}), "typed");
  boxes.install();
  // Without a desktop, yes/no questions get no answer here.
  EXPECT_EQ(boxes.ask_yes_no("a", "b"), std::nullopt);
  EXPECT_EQ(loads, 0);  // no desktop: the fonts are never looked for
}

// With a font loader that finds nothing, every box falls back to the sink.
TEST(DialogBoxes, WithoutAnyFontTheSinkGetsAsciiAndTheNumber) {
  Desk desk;
  DialogBoxes boxes(desk.platform, [] { return text::FontList(); });
  DialogRequest r;
  r.kind = DialogKind::kErrorDialog;
  r.number = 104010;
  r.caption = "MIRETA Debug Info.";
  r.text = "[a.png]ファイルを\n読み込めませんでした。";
  desk.sink->next_answers = {DialogAnswer::kExit, DialogAnswer::kYes};
  EXPECT_EQ(boxes.show(r), DialogAnswer::kExit);
  EXPECT_EQ(boxes.ask_yes_no("終了", "終了します。よろしいですか？"), true);
  EXPECT_EQ(boxes.ask_text({}), std::nullopt);
  ASSERT_EQ(desk.sink->shown.size(), 3u);
  // The fallback text carries the box's number.
  EXPECT_NE(desk.sink->shown[0].text.find("104010"), std::string::npos);
  EXPECT_EQ(desk.sink->shown[1].kind, DialogKind::kQuestionBox);
  // ask_yes_no reaches the sink as a question box with Yes and No buttons.
  EXPECT_EQ(desk.sink->shown[1].buttons, platform::BoxButtons::kYesNo);
  for (const auto& shown : desk.sink->shown) {
    // Every byte of each caption and text shown must be below 0x80.
    for (char ch : shown.caption + shown.text) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
  }
  // No picture was ever drawn.
  EXPECT_EQ(desk.log.pictures, 0);
}

class EngineDialogs : public testing::EngineFixture {};

// A game that cannot start shows its numbered message in the engine's own
// dialog, not through the platform's sink.
TEST_F(EngineDialogs, AFailedStartIsShownInTheDialog) {
  // The game is written without its qscfg.qbn, so the engine exits fatally. The message appears on
  // the dialog surface, where the scripted Enter answers it, and never reaches the last sink made.
  if (!have_fonts()) GTEST_SKIP() << "no fonts";
  write_game();
  std::filesystem::remove(game_ / "qsbin" / "qscfg.qbn");
  auto platform = make_platform();
  SurfaceLog log;
  log.script = {{key(DialogKey::kEnter)}};
  platform->set_video(std::make_unique<DialogVideo>(log));
  Engine engine(*platform, options(10));
  EXPECT_EQ(engine.run(), Engine::kExitFatal);
  EXPECT_TRUE(sinks_.back()->shown.empty());
  EXPECT_GE(log.pictures, 1);
  EXPECT_TRUE(log.picture_inside);
  EXPECT_TRUE(log.script.empty());  // the Enter answered it
}

}  // namespace
}  // namespace mireta
