// The message window without fonts: a drawer that records each character and
// advances by size X, a table of held keys and a clock set by hand. Shift-JIS
// is written as byte escapes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/layer.h"
#include "platform/message_sink.h"
#include "text/message_text.h"

namespace mireta::text {
namespace {

// あいうえおか and the marks the line-breaking rules know.
constexpr const char* kA = "\x82\xA0";
// These constants are kept as byte escapes, so each of kA to kKa and the marks below is one
// double-byte character of two bytes.
constexpr const char* kI = "\x82\xA2";
constexpr const char* kU = "\x82\xA4";
constexpr const char* kE = "\x82\xA6";
constexpr const char* kO = "\x82\xA8";
constexpr const char* kKa = "\x82\xA9";
constexpr const char* kMaru = "\x81\x42";       // 。
constexpr const char* kSmallTsu = "\x82\xC1";   // っ
constexpr const char* kOpenQuote = "\x81\x75";  // 「
constexpr const char* kExclaim = "\x81\x49";    // ！
constexpr const char* kQuestion = "\x81\x48";   // ？

// One recorded draw call: the character's bytes, the pen position the display passed in, and the
// style's colour_a. This lets tests check where text went and which attributes it carried.
struct Drawn {
  std::string character;
  std::int64_t x = 0, y = 0;
  std::int32_t colour_a = 0;
};

// Writes no pixels and returns style.size_x as the advance. With size 10, every character moves
// the pen 10 pixels, whether it is single-byte or double-byte, which makes pen positions easy to
// predict.
class RecordingDrawer final : public GlyphDrawer {
 public:
  std::int32_t draw(std::string_view character, const GlyphStyle& style, std::int32_t,
                    std::int64_t x, std::int64_t y, image::PixelImage&) override {
    calls.push_back({std::string(character), x, y, style.colour_a});
    return style.size_x;
  }
  std::vector<Drawn> calls;
};

class HeldKeys final : public KeyFrames {
 public:
  // A key absent from the map counts as not held (0 frames). Tests use 1 for a key pressed in this
  // frame and larger counts for a key held since earlier frames.
  std::int64_t held_frames(std::int32_t key) const override {
    auto it = held.find(key);
    return it == held.end() ? 0 : it->second;
  }
  std::map<std::int32_t, std::int64_t> held;
};

// The private members are declared after the public ones, and sink_ and quit_ come before
// messages_. They are therefore built before messages_ is constructed from them. Any dialog raised
// while a frame steps is recorded in sink_.shown.
class MessageWindow : public ::testing::Test {
 protected:
  MessageWindow() : messages_(sink_, quit_) {
    start();
    use_layer(200, 100);
  }

  // A record as start-up leaves it, with size 10 and no closing steps.
  void start() {
    m = MessageText{};
    // The record is reset to its defaults and then cleared, the way start-up would do it. Only the
    // size and the closing steps are set by hand after that.
    clear_message(m);
    m.attributes.size_x = 10;
    m.attributes.size_y = 10;
    // With all three closing steps off, end_message adds only the end step, so a message finishes
    // as soon as its text is drawn.
    m.auto_wait = 0;
    m.auto_newline = 0;
    m.auto_page = 0;
    // lines() and drawn() read every call recorded so far, so a case that restarts must drop the
    // previous case's draws.
    drawer.calls.clear();
  }

  void use_layer(std::int32_t width, std::int32_t height) {
    layer_.image.width = width;
    layer_.image.height = height;
    // The layer is filled with 0x7F rather than 0, so a page step that clears the layer shows up
    // as 0 in ClosingStepsWaitTurnThePageAndGoDown.
    layer_.image.pixels.assign(image::pixel_buffer_size(width, height), 0x7F);
    node_.layer = &layer_;
  }

  // One frame of the display for a task that waits for the message.
  void frame(std::uint32_t now) {
    // A new display is built for each frame over the same objects. Any progress from one frame to
    // the next has to be kept in m, drawer, keys or the layer.
    MessageDisplay display(m, target, drawer, keys, messages_);
    display.step(task_waiting, now);
  }
  // Appends `text`, closes the message and lets the task wait.
  void say(const std::string& text) {
    // An ASSERT failure inside a void helper returns only from say. The calling test goes on, with
    // task_waiting left as it was.
    ASSERT_EQ(append_text(m, text), AppendResult::kAppended);
    ASSERT_EQ(end_message(m), AppendResult::kAppended);
    // The display clears this flag back to 0 once the message completes. The tests read it to tell
    // whether the task was released.
    task_waiting = 1;
  }
  // The drawn characters, one string per pen row.
  std::vector<std::string> lines() const {
    // Keyed by pen y, so the rows come out from top to bottom and each row keeps its characters in
    // draw order. For example, draws at y 0, 0 and 10 give two strings.
    std::map<std::int64_t, std::string> rows;
    for (const Drawn& d : drawer.calls) rows[d.y] += d.character;
    std::vector<std::string> out;
    for (const auto& [y, row] : rows) out.push_back(row);
    return out;
  }
  std::string drawn() const {
    std::string out;
    for (const Drawn& d : drawer.calls) out += d.character;
    return out;
  }
  const std::vector<platform::DialogRequest>& shown() const { return sink_.shown; }

  MessageText m;
  RecordingDrawer drawer;
  HeldKeys keys;
  std::uint8_t task_waiting = 0;
  image::ObjectNode node_;
  image::ObjectNode* target = &node_;

 private:
  platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  Messages messages_;
  image::Layer layer_;
};

std::string cat(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) out += p;
  return out;
}

// Size 10: a character fits while x + 12 < width; "one more fits" below
// x + 22; the last four widths start at x + 42.
TEST_F(MessageWindow, LinesBreakByTheJapaneseRules) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t width;
    std::vector<std::string> lines;
  };
  // Width 52 worked through: the fourth character starts at x 30. Since 30 + 12 = 42 < 52, it
  // fits, but 30 + 22 = 52 is not below 52, so it is the last character on the line; an ordinary
  // character there moves down, while 。 or a small kana stays. A 「 at x 10 gives 10 + 42 = 52, not
  // below 52, so it falls within the last four widths.
  const Case cases[] = {
      {"a line that fits", cat({kA, kI, kU}), 52, {cat({kA, kI, kU})}},
      {"an ordinary character where only one fits wraps",
       cat({kA, kI, kU, kE}),
       52,
       {cat({kA, kI, kU}), kE}},
      {"。 where only one fits stays",
       cat({kA, kI, kU, kMaru, kO}),
       52,
       {cat({kA, kI, kU, kMaru}), kO}},
      {"a small kana stays too", cat({kA, kI, kU, kSmallTsu}), 52, {cat({kA, kI, kU, kSmallTsu})}},
      {"a single-byte character wraps", "abcd", 52, {"abc", "d"}},
      {"「 within the last four widths wraps",
       cat({kA, kOpenQuote, kI}),
       52,
       {kA, cat({kOpenQuote, kI})}},
      {"「 earlier stays", cat({kOpenQuote, kI}), 52, {cat({kOpenQuote, kI})}},
      {"！？ are drawn together",
       cat({kA, kI, kExclaim, kQuestion, kU}),
       52,
       {cat({kA, kI, kExclaim, kQuestion}), kU}},
      {"！ before another character is not kept",
       cat({kA, kI, kExclaim, kA}),
       52,
       {cat({kA, kI, kExclaim}), kA}},
      {"a character that does not fit at all breaks",
       cat({kA, kI, kU, kE, kO, kKa}),
       40,
       {cat({kA, kI}), cat({kU, kE}), cat({kO, kKa})}},
  };
  // Each case gets a fresh record and its own layer width. A single frame at time 0 is expected to
  // draw the whole message and release the task.
  for (const Case& c : cases) {
    start();
    use_layer(c.width, 100);
    say(c.text);
    frame(0);
    EXPECT_EQ(lines(), c.lines) << c.what;
    EXPECT_EQ(task_waiting, 0) << c.what;
  }
}

TEST_F(MessageWindow, TextPastTheBottomIsDroppedAndTheTaskGoesOn) {
  use_layer(40, 25);  // two characters a line; a third line would reach the bottom
  say(cat({kA, kI, kU, kE, kO, kKa}));
  frame(0);
  // At a height of 25 there is room for only two rows of 10. The third row is not drawn at all,
  // rather than being moved onto a new page.
  EXPECT_EQ(lines(), (std::vector<std::string>{cat({kA, kI}), cat({kU, kE})}));
  EXPECT_EQ(task_waiting, 0) << "the message completed";
  EXPECT_EQ(m.step_count, 0) << "and was cleared";
  EXPECT_EQ(m.pen_y, 20) << "the pen stays where the text stopped";
}

TEST_F(MessageWindow, RevealTimerAccumulatesDelays) {
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t start;
    std::size_t first, later;
    std::uint32_t delay;  // of each character
  };
  const Case cases[] = {
      {"double-byte", cat({kA, kI, kU, kE, kO, kKa}), 1000, 1, 4, 100},
      {"single-byte, half the delay", "abcdefghijk", 1000, 1, 8, 50},
      {"across the clock's wrap", cat({kA, kI, kU, kE, kO, kKa}), 0xFFFFFF00u, 1, 4, 100},
  };
  // Worked case: with delay 100 from 1000, the frame at 1350 has passed the reveal times 1100,
  // 1200 and 1300, giving 4 characters and a time_base of 1000 + 3 × 100 = 1300, not 1350.
  // Single-byte characters take 50, so at 1350 they reach 8 characters and 1000 + 7 × 50. In the
  // wrap case, start + 350 overflows the uint32 clock and must still count as 350 ms.
  for (const Case& c : cases) {
    start();
    m.delay = 100;
    say(c.text);
    frame(c.start);
    EXPECT_EQ(drawer.calls.size(), c.first) << c.what << ": the first character at once";
    frame(c.start + 350);
    EXPECT_EQ(drawer.calls.size(), c.later) << c.what << ": 350 ms later";
    EXPECT_EQ(m.time_base, c.start + static_cast<std::uint32_t>(c.later - 1) * c.delay)
        << c.what << ": the time base moves by the delays, not to now";
    EXPECT_EQ(task_waiting, 1) << c.what;
  }
}

TEST_F(MessageWindow, ClickWaitsAndKeys) {
  m.delay = 100;
  ASSERT_EQ(append_text(m, kA), AppendResult::kAppended);
  ASSERT_EQ(append_control(m, kOpClick), AppendResult::kAppended);
  ASSERT_EQ(append_text(m, kI), AppendResult::kAppended);
  ASSERT_EQ(end_message(m), AppendResult::kAppended);
  task_waiting = 1;
  frame(0);
  EXPECT_EQ(drawn(), kA);
  EXPECT_EQ(m.waiting_for_click, 1) << "stopped at the click wait";

  // Only a count of exactly 1 counts as a press. A key that has been held for 2 frames leaves the
  // click wait in place.
  keys.held[13] = 2;  // Enter held since the frame before: not a new press
  frame(1000);
  EXPECT_EQ(m.waiting_for_click, 1);
  keys.held[13] = 1;  // pressed in this frame
  frame(1016);
  EXPECT_EQ(m.waiting_for_click, 0);
  keys.held.clear();
  // If the reveal timer had kept its time base from frame 0, this frame would already draw kI.
  // Because the timer restarts when the wait ends, frame 1032 is too soon.
  frame(1032);
  EXPECT_EQ(drawn(), kA) << "the timer restarted at the wait's end";
  frame(1132);
  EXPECT_EQ(drawn(), cat({kA, kI})) << "the reveal goes on after the wait";
  EXPECT_EQ(task_waiting, 0);
}

TEST_F(MessageWindow, AHeldSkipKeyRevealsToTheNextWaitAndPassesIt) {
  m.delay = 100;
  ASSERT_EQ(append_text(m, cat({kA, kI, kU})), AppendResult::kAppended);
  ASSERT_EQ(append_control(m, kOpClick), AppendResult::kAppended);
  ASSERT_EQ(append_text(m, cat({kE, kO})), AppendResult::kAppended);
  ASSERT_EQ(append_control(m, kOpClick), AppendResult::kAppended);
  ASSERT_EQ(end_message(m), AppendResult::kAppended);
  task_waiting = 1;
  // While Ctrl is held, each frame reveals without delay as far as the next click wait and passes
  // it. Here that takes one frame per wait, and a third frame reaches the end.
  keys.held[17] = 5;  // Ctrl
  frame(0);
  EXPECT_EQ(drawn(), cat({kA, kI, kU})) << "no delay while skipping";
  EXPECT_EQ(m.waiting_for_click, 0) << "the wait is passed without a press";
  frame(1);
  EXPECT_EQ(drawn(), cat({kA, kI, kU, kE, kO}));
  frame(2);
  EXPECT_EQ(task_waiting, 0);
}

TEST_F(MessageWindow, ClosingStepsWaitTurnThePageAndGoDown) {
  m.auto_wait = m.auto_newline = m.auto_page = 1;
  say(cat({kA, kI}));
  // One code per double-byte character, then one code for each of the three closing steps, then E.
  // The same E follows end_message in ALoneLeadByteIsOneSingleByteCharacter.
  EXPECT_EQ(m.op_string(), "22CRPE");
  frame(0);
  EXPECT_EQ(m.waiting_for_click, 1);
  // A press in this frame releases the automatic click wait. The frame after that runs the
  // remaining closing steps and the end.
  keys.held[1] = 1;
  frame(16);
  keys.held.clear();
  frame(32);
  EXPECT_EQ(task_waiting, 0);
  EXPECT_EQ(m.pen_x, 0);
  EXPECT_EQ(m.pen_y, 0) << "the page step put the pen back";
  EXPECT_EQ(node_.layer->image.pixel(5, 5), 0u) << "the page step cleared the layer";
}

TEST_F(MessageWindow, ModeZeroDiscardsTheMessageAndClearingKeepsPenAndAttributes) {
  m.pen_x = 30;
  m.pen_y = 40;
  m.attributes.colour_a = 0x123456;
  // With mode 0, the display draws nothing and clears the message in one frame. The pen, the
  // attributes and a set reset_timer are checked below as what clearing keeps and sets.
  m.mode = 0;
  say(cat({kA, kI}));
  frame(0);
  EXPECT_TRUE(drawer.calls.empty());
  EXPECT_EQ(task_waiting, 0);
  EXPECT_EQ(m.step_count, 0);
  EXPECT_EQ(m.text_length, 0);
  EXPECT_EQ(m.text[0], '\0');
  EXPECT_EQ(m.ops[0], '\0');
  EXPECT_EQ(m.reset_timer, 1);
  EXPECT_EQ(m.pen_x, 30);
  EXPECT_EQ(m.pen_y, 40);
  EXPECT_EQ(m.attributes.colour_a, 0x123456);
}

TEST_F(MessageWindow, WithoutATargetTheMessageStillCompletes) {
  // With no target node, no characters reach the drawer. The steps still run in order, so the
  // click wait must still be pressed before the task is released.
  target = nullptr;
  m.auto_wait = 1;
  say(cat({kA, kI}));
  frame(0);
  EXPECT_EQ(m.waiting_for_click, 1) << "click waits still hold";
  keys.held[1] = 1;
  frame(16);
  frame(32);
  EXPECT_TRUE(drawer.calls.empty());
  EXPECT_EQ(task_waiting, 0);
}

TEST_F(MessageWindow, AnUnknownStepStopsWithItsMessage) {
  say(kA);
  // The first step code is overwritten with one the display does not handle. The step is then
  // reported through messages_ into sink_, and the task stays waiting.
  m.ops[0] = 'X';
  frame(0);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].number, msg::kBadMessageStep);
  EXPECT_EQ(task_waiting, 1);
}

TEST_F(MessageWindow, BuffersAreBounded) {
  // The text buffer takes 8,190 bytes. One more byte is refused as kFull and leaves text_length
  // unchanged.
  EXPECT_EQ(append_text(m, std::string(8190, 'a')), AppendResult::kAppended);
  EXPECT_EQ(append_text(m, "a"), AppendResult::kFull) << "8,191 bytes";
  EXPECT_EQ(m.text_length, 8190);
  m.auto_wait = m.auto_newline = m.auto_page = 1;
  EXPECT_EQ(end_message(m), AppendResult::kAppended) << "a full buffer still closes";
  // 8,190 single-byte steps plus the three closing steps and the end step gives 8,194. The step
  // string stays terminated right after its last code.
  EXPECT_EQ(m.step_count, 8194);
  EXPECT_EQ(m.ops[8194], '\0');
  while (end_message(m) == AppendResult::kAppended) {
  }
  EXPECT_LE(static_cast<std::size_t>(m.step_count), kStepCapacity) << "the reserve is bounded";
  EXPECT_EQ(m.ops[kStepCapacity], '\0');

  MessageText fresh;
  // A text that does not fit is refused whole, so no steps are added for it.
  EXPECT_EQ(append_text(fresh, std::string(8191, 'a')), AppendResult::kFull);
  EXPECT_EQ(fresh.step_count, 0);
  for (int i = 0; i < 9000; ++i) append_control(fresh, kOpNewline);
  // Control steps stop at kMessageSteps, below kStepCapacity. The room between the two is kept for
  // end_message, which still succeeds after text is refused.
  EXPECT_EQ(fresh.step_count, static_cast<std::int32_t>(kMessageSteps))
      << "control steps stop short of the reserve";
  EXPECT_EQ(append_text(fresh, "a"), AppendResult::kFull);
  EXPECT_EQ(end_message(fresh), AppendResult::kAppended);
}

TEST_F(MessageWindow, ValueTextsShowControlBytesAsSpaces) {
  struct Case {
    std::string value;
    AppendResult result;
    std::string text, ops;
  };
  // The tab and the byte 0xA0 each become a space and one single-byte step, while kA stays one
  // double-byte step, which gives "11112". A value of 1,024 bytes is taken; one of 1,025 is
  // refused as kTooLong and leaves the record empty.
  const Case cases[] = {
      {"-42", AppendResult::kAppended, "-42", "111"},
      {"a\tb\xA0" + std::string(kA), AppendResult::kAppended, "a b " + std::string(kA), "11112"},
      {std::string(1024, 'x'), AppendResult::kAppended, std::string(1024, 'x'),
       std::string(1024, '1')},
      {std::string(1025, 'x'), AppendResult::kTooLong, "", ""},
  };
  for (const Case& c : cases) {
    MessageText fresh;
    EXPECT_EQ(append_value_text(fresh, c.value), c.result) << c.value.size();
    EXPECT_EQ(fresh.text_view(), c.text);
    EXPECT_EQ(fresh.op_string(), c.ops);
  }
  MessageText nearly_full;
  ASSERT_EQ(append_text(nearly_full, std::string(8186, 'a')), AppendResult::kAppended);
  // Value texts stop one byte sooner than append_text. 8,186 + 4 = 8,190 is refused, while 8,186 +
  // 3 = 8,189 is taken.
  EXPECT_EQ(append_value_text(nearly_full, "1234"), AppendResult::kFull) << "8,190 in all";
  EXPECT_EQ(append_value_text(nearly_full, "123"), AppendResult::kAppended);
}

TEST_F(MessageWindow, ALoneLeadByteIsOneSingleByteCharacter) {
  // 0x82 is the first byte of kA to kKa. Here it has no byte after it, so it becomes a single-byte
  // step ("11E") and is drawn on its own.
  say("a\x82");
  EXPECT_EQ(m.op_string(), "11E");
  frame(0);
  ASSERT_EQ(drawer.calls.size(), 2u);
  EXPECT_EQ(drawer.calls[1].character, "\x82");
}

TEST(MessageSettings, KeysAndDelaysAreKeptInRange) {
  // 0, negative values and 1,024 are stored as kNoKey, while 13 and 1,022 are kept. step_delay
  // clamps its argument to the range 0 to 32,767.
  EXPECT_EQ(stored_key(0), kNoKey);
  EXPECT_EQ(stored_key(13), 13);
  EXPECT_EQ(stored_key(1022), 1022);
  EXPECT_EQ(stored_key(1024), kNoKey);
  EXPECT_EQ(stored_key(-5), kNoKey);
  EXPECT_EQ(step_delay(40000), 32767);
  EXPECT_EQ(step_delay(-1), 0);
  EXPECT_EQ(step_delay(100), 100);
}

}  // namespace
}  // namespace mireta::text
