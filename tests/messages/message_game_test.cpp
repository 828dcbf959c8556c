// The message and font commands in whole games built from the text form, run
// headless on the fixed clock with the installed fonts; the variable dump
// and the screenshot show what they did.
#include <string>

#include "base/message_numbers.h"
#include "layers/layer_game.h"

namespace mireta::testing {
namespace {

// Plays small games through LayerGame with eight integers n and four texts s declared, then judges
// what the message and font commands did from the variables left behind and from the screenshot.
// Most scripts set a variable after the command under test and end in WAIT or QUIT, so that
// variable shows whether the task got past the command. kWindow gives a black 300 x 100 box at
// (10, 120) as the message target with automatic waits and pages off. The tests cover drawing and
// pen position, click waits, targets that are off or missing, value formatting and buffer limits,
// setup queries, font slots with their clamped operators, font lists and measures, and the fatal
// messages of each failure.
class MessageGame : public LayerGame {
 protected:
  // Every script starts at *SYSTEM_START with n[8] at 0 and s[4] empty, so an n still 0 after the
  // run means the line setting it was never reached. The run lasts 12 frames unless a count is
  // given.
  Result play(const std::string& body, std::uint64_t frames = 12) {
    return run("*SYSTEM_START\n" + body, "GLOBAL INT n[8] = 0\nGLOBAL STR s[4] = \"\"\n", frames);
  }
};

// A black box at (10, 120) of 300 x 100 receiving the text.
constexpr const char* kWindow = R"(LAYER_SET "box" file="" width=300 height=100 order=5 x=10 y=120
MESSAGE_SETUP layer="box" auto_wait=0 auto_page=0
)";

TEST_F(MessageGame, AMessageIsShownAndTheTaskGoesOnAfterIt) {
  Result r =
      play(std::string(kWindow) + R"(FONT_SET size_x=24 size_y=24 colour_a=0xFFFF00 gradient=0
MESSAGE_TEXT "aあ"
s[0] = $122
s[1] = $123
MESSAGE_VALUE -12
MESSAGE_END
MESSAGE_GET result=n[0] x=1
MESSAGE_GET result=n[1] y=1
s[2] = $122
n[2] = 1
WAIT 1000
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  EXPECT_EQ(r.text(1001, 1), "\"12\"") << "the op string";
  EXPECT_EQ(r.n(0), 0) << "the newline put the pen back";
  EXPECT_EQ(r.n(1), 24) << "one line down";
  EXPECT_EQ(r.text(1001, 2), "\"\"") << "the text was cleared after the message";
  EXPECT_EQ(r.n(2), 1) << "the task went on";
  // Counts yellow pixels over the box's top 24 rows, one line of the 24-pixel font from y 120, and
  // the columns from x 10 to 119. More than 20 means characters were drawn in colour A.
  int yellow = 0;
  for (int y = 120; y < 144; ++y)
    for (int x = 10; x < 120; ++x) yellow += r.rgb(x, y) == 0xFFFF00u ? 1 : 0;
  EXPECT_GT(yellow, 20) << "characters in the text colour on the box";
  // (200, 200) lies inside the box, which spans x 10 to 309 and y 120 to 219, but below the single
  // text line, so it must stay black.
  EXPECT_EQ(r.rgb(200, 200), 0u) << "the rest of the box stays black";
}

TEST_F(MessageGame, AClickWaitHoldsTheTaskWhileNoKeyIsPressed) {
  Result r = play(std::string(kWindow) + R"(MESSAGE_SETUP auto_wait=1
MESSAGE_TEXT "abc"
MESSAGE_END
n[0] = 1
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  // With auto_wait=1 and no key pressed during the 12 frames, the line n[0] = 1 after MESSAGE_END
  // is never run.
  EXPECT_EQ(r.n(0), 0) << "still waiting for a click";
}

TEST_F(MessageGame, ModeZeroAndAMissingTargetStillLetTheTaskGoOn) {
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"mode 0", std::string(kWindow) + "MESSAGE_SETUP mode=0\nMESSAGE_TEXT \"abc\"\n"},
      {"no target", "MESSAGE_SETUP auto_wait=0\nMESSAGE_TEXT \"abc\"\n"},
      {"the target deleted", std::string(kWindow) + "LAYER_DELETE \"box\"\nMESSAGE_TEXT \"abc\"\n"},
      {"text past the bottom", std::string(kWindow) +
                                   "FONT_SET size_x=60 size_y=60\nMESSAGE_TEXT \"" +
                                   std::string(100, 'x') + "\"\n"},
  };
  for (const Case& c : cases) {
    // Each script ends in MESSAGE_END, n[0] = 1 and WAIT 1000, so n[0] reads 1 only if control
    // came back to the task. In the last case 60-pixel characters give 300 / 60 = 5 per line in
    // the box, far fewer than the 100 written.
    Result r = play(c.script + "MESSAGE_END\nn[0] = 1\nWAIT 1000\n");
    ASSERT_EQ(r.message(), 0u) << c.what << ": " << r.messages.front().text;
    EXPECT_EQ(r.n(0), 1) << c.what;
  }
}

TEST_F(MessageGame, ValuesAreFormattedByTheirType) {
  Result r = play(R"(s[0] = "a\tb"
MESSAGE_VALUE 42
MESSAGE_VALUE -7
MESSAGE_VALUE 1.5
MESSAGE_VALUE value:text=s[0]
s[1] = $122
s[2] = $123
$122 = "replaced"
s[3] = $122
$123 = ")" + std::string(9000, 'x') +
                  R"("
s[0] = $123
QUIT
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  // 42 and -7 are written back to back as plain integers, 1.5 follows with six decimals, and then
  // the text with its tab shown as a space.
  EXPECT_EQ(r.text(1001, 1), "\"42-71.500000a b\"") << "a tab shows as a space";
  EXPECT_EQ(r.text(1001, 2), "\"" + std::string(15, '1') + "\"");
  EXPECT_EQ(r.text(1001, 3), "\"replaced\"") << "the text buffer can be written";
  // 9,000 bytes were written, but only 8,200 are kept, and the two extra bytes are the quotes
  // around the dumped text.
  EXPECT_EQ(r.text(1001, 0).size(), 8200u + 2) << "the op buffer keeps what fits";
}

TEST_F(MessageGame, SetupAndQueries) {
  Result r = play(R"(MESSAGE_SETUP mode=2 delay=50 auto_newline=0 auto_page=3 auto_wait=0
MESSAGE_GET result=n[0] mode=1
MESSAGE_GET result=n[1] auto_newline=1
MESSAGE_GET result=n[2] auto_page=1
MESSAGE_GET result=n[3] auto_wait=1
MESSAGE_GET result=n[4] waiting=1
MESSAGE_SETUP mode=1 newline=1 page_p=1 newline_r=1 page=1
s[0] = $123
MESSAGE_SETUP clear=1
s[1] = $123
QUIT
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  // The queries read back the setup from the line before: mode 2, auto_newline 0, auto_page 3,
  // auto_wait 0, and nothing waiting.
  EXPECT_EQ(r.n(0), 2);
  EXPECT_EQ(r.n(1), 0);
  EXPECT_EQ(r.n(2), 3);
  EXPECT_EQ(r.n(3), 0);
  EXPECT_EQ(r.n(4), 0);
  EXPECT_EQ(r.text(1001, 0), "\"RPrp\"") << "control steps in argument order";
  EXPECT_EQ(r.text(1001, 1), "\"\"") << "cleared";
}

TEST_F(MessageGame, FontSettingsChangeSlotZeroAndTheMessageWindow) {
  Result r = play(R"(FONT_SET size_x=30
FONT_GET result=n[0] size_x=1
FONT_SET slot=3 size_x=40
FONT_GET result=n[1] size_x=1
FONT_SET size_x=33
FONT_GET result=n[2] size_x=1
FONT_SET size_x+=300
FONT_GET result=n[3] size_x=1
FONT_SET size_x-=1000
FONT_GET result=n[4] size_x=1
FONT_SET size_x=20
FONT_SET size_x*=100
FONT_SET size_x/=0
FONT_GET result=n[5] size_x=1
FONT_SET gradient=300
FONT_GET result=n[6] gradient=1
FONT_GET result=n[7] colour_b=1
QUIT
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  EXPECT_EQ(r.n(0), 30) << "slot 0 writes the message window";
  EXPECT_EQ(r.n(1), 30) << "slot 3 leaves it";
  EXPECT_EQ(r.n(2), 33) << "slot 0 was current again after the slot-3 call";
  // size_x 33 plus 300 is 333, which is held at 256. 256 minus 1000 is held at 0. 20 times 100 is
  // 2,000, held at 256, and dividing by 0 leaves the 256.
  EXPECT_EQ(r.n(3), 256) << "+= clamps at the top";
  EXPECT_EQ(r.n(4), 0) << "-= clamps at 0";
  EXPECT_EQ(r.n(5), 256) << "*= clamps; /0 keeps the value";
  // 300 & 0xFF is 44.
  EXPECT_EQ(r.n(6), 300 & 0xFF) << "a plain value is stored as given, a byte field its low byte";
  EXPECT_EQ(r.n(7), -1) << "colour B starts as 'the same as colour A'";
}

TEST_F(MessageGame, FontNumbersNamesAndMeasures) {
  Result r = play(R"(FONT_GET result=n[0] count=1
FONT_SET font=n[0]
FONT_GET result=s[0] name=1
FONT_GET result=s[1] name=1 font=n[0]
FONT_SET font=1
FONT_GET result=s[2] name=1
FONT_GET result=s[3] name=1 font=1
FONT_GET result=n[1] script=1 font=1
FONT_SET face="ＭＳ ゴシック"
FONT_GET result=n[2] advance=1 text="あ"
FONT_GET result=n[3] advance=1 text="i"
FONT_GET result=n[4] height=1 text="あ"
FONT_GET result=n[5] zero=1
QUIT
)");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  ASSERT_GT(r.n(0), 0) << "fonts are installed";
  // n[0] holds the font count, so FONT_SET font=n[0] selects the last entry, and the name read
  // with and without font= must match.
  EXPECT_EQ(r.text(1001, 0), r.text(1001, 1)) << "font number = count selects the last entry";
  EXPECT_EQ(r.text(1001, 2), r.text(1001, 3)) << "font number 1 selects the first entry";
  EXPECT_NE(r.text(1001, 2), "\"\"");
  EXPECT_TRUE(r.n(1) == 0 || r.n(1) == 1);
  EXPECT_EQ(r.n(2), 20) << "a double-byte character in the fixed-pitch stand-in face";
  EXPECT_EQ(r.n(3), 10) << "a single-byte one: half";
  EXPECT_EQ(r.n(4), 20);
  EXPECT_EQ(r.n(5), 0);
}

TEST_F(MessageGame, FailuresGiveTheirMessages) {
  struct Case {
    const char* what;
    std::string script;
    std::uint32_t message;
  };
  // The text limits in these cases: 8,191 bytes on their own are full, 8,190 are accepted but one
  // more byte is not, and 8,186 bytes followed by the four bytes of 1234 also fail. A value over
  // 1,024 bytes has its own message.
  const Case cases[] = {
      {"no such layer", "MESSAGE_SETUP layer=\"nothing\"", msg::kNoSuchLayer},
      {"slot 8", "FONT_SET slot=8", msg::kArgumentOutOfRange},
      {"slot -1", "FONT_SET slot=-1", msg::kArgumentOutOfRange},
      {"font 0", "FONT_SET font=0", msg::kArgumentBelowMinimum},
      {"font past the list", "FONT_GET result=n[0] count=1\nFONT_SET font=n[0] + 1",
       msg::kFontNumberAboveCount},
      {"query font 0", "FONT_GET result=s[0] name=1 font=0", msg::kArgumentBelowMinimum},
      {"query past the list",
       "FONT_GET result=n[0] count=1\nFONT_GET result=n[1] script=1 font=n[0] + 1",
       msg::kFontNumberAboveCount},
      {"8,191 bytes of text", "MESSAGE_TEXT \"" + std::string(8191, 'a') + "\"",
       msg::kMessageTextFull},
      {"text after a full buffer",
       "MESSAGE_TEXT \"" + std::string(8190, 'a') + "\"\nMESSAGE_TEXT \"a\"",
       msg::kMessageTextFull},
      {"a value into a full buffer",
       "MESSAGE_TEXT \"" + std::string(8186, 'a') + "\"\nMESSAGE_VALUE 1234",
       msg::kMessageTextFull},
      {"a value over 1,024 bytes",
       "s[0] = \"" + std::string(1025, 'v') + "\"\nMESSAGE_VALUE value:text=s[0]",
       msg::kMessageValueTooLong},
  };
  for (const Case& c : cases) {
    // n[7] = 1 comes after the failing line. Each case must end with kExitFatal and the listed
    // message.
    Result r = play(c.script + "\nn[7] = 1\nQUIT\n");
    EXPECT_EQ(r.message(), c.message) << c.what;
    EXPECT_EQ(r.status, Engine::kExitFatal) << c.what;
  }
}

TEST_F(MessageGame, AFullBufferIsAcceptedAndClosed) {
  Result r = play(std::string(kWindow) + "MESSAGE_TEXT \"" + std::string(8190, 'a') +
                  "\"\nMESSAGE_VALUE 1.5\nMESSAGE_END\nn[0] = 1\nQUIT\n");
  // 1.5 formats as 1.500000, eight bytes, which overfills 8,190 bytes of text. Without the value
  // the full buffer is accepted, MESSAGE_END closes it and n[0] is set.
  EXPECT_EQ(r.message(), msg::kMessageTextFull) << "8,190 + 8 bytes of value";
  Result full = play(std::string(kWindow) + "MESSAGE_TEXT \"" + std::string(8190, 'a') +
                     "\"\nMESSAGE_END\nn[0] = 1\nQUIT\n");
  ASSERT_EQ(full.message(), 0u) << full.messages.front().text;
  EXPECT_EQ(full.n(0), 1);
}

}  // namespace
}  // namespace mireta::testing
