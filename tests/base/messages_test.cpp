// Numbered messages: lookup order, the position header, the quit flag, the
// once-only dialog, the edit button and plain message boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/message_texts.h"
#include "base/messages.h"
#include "platform/encoding.h"
#include "platform/message_sink.h"

namespace mireta {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;

// Reports whatever the test stored in position, so a test gets a known script position by setting
// it, or none by leaving the optional empty.
class FixedPosition final : public PositionSource {
 public:
  std::optional<ScriptPosition> current_position() const override { return position; }
  std::optional<ScriptPosition> position;
};

// Script names and formats are handed to Messages as CP932 bytes, so tests write them as UTF-8
// literals and convert; value() stops the test on a failed conversion instead of going on with an
// empty text.
std::string cp932(std::string_view utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

class MessagesTest : public ::testing::Test {
 protected:
  // The sink and the quit flag are declared before messages because members are built in
  // declaration order and Messages is constructed from both.
  platform::RecordingMessageSink sink;
  // Starts at 0; the tests read 1 as a pending quit.
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  FixedPosition source;

  // Checks that exactly one dialog was shown; at(0) fails loudly instead of reading an empty
  // vector when none was.
  const platform::DialogRequest& only_dialog() const {
    EXPECT_EQ(sink.shown.size(), 1u);
    return sink.shown.at(0);
  }
};

// Texts come back as CP932 and are compared after conversion to UTF-8; 123456 has no built-in
// text, so it reads as the internal error text.
TEST_F(MessagesTest, BuiltInTextsReadAsWritten) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {100010, "メモリ不足です。"},
      {104010, "[%s]ファイルを\n読み込めませんでした。"},
      {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
      {104060, "[%s]ファイルが\n存在しません。"},
      {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
      {104110, "フォルダの数が多すぎます。"},
      {104111, "フォルダの階層が深すぎます。"},
      {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
      {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
      {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
      {104150, "パックファイル内のファイル\n[%s]が\n重複しています。"},
      {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
      {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
      {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
      {123456,
       "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。"},
  };
  for (const auto& [number, utf8] : cases) {
    EXPECT_EQ(platform::cp932_to_utf8(messages.lookup(number)), utf8) << number;
  }
  // The header carries a %s for the script name and a %d for the line, filled in before the
  // message text is appended.
  EXPECT_EQ(platform::cp932_to_utf8(message_texts::position_header_format()),
            "[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n");
}

TEST_F(MessagesTest, LookupPrefersBuiltInThenTableThenInternalError) {
  // 104060 also has a built-in text, and 101000 appears twice in the table.
  messages.set_table({{104060, "table 104060"}, {101000, "first"}, {101000, "second"}});
  // The built-in text wins over a table entry with the same number; of the two 101000 entries the
  // first is kept; a number found in neither gives the internal error text.
  EXPECT_EQ(messages.lookup(104060), message_texts::builtin_text(104060).value());
  EXPECT_EQ(messages.lookup(101000), "first");
  EXPECT_EQ(messages.lookup(101001), message_texts::internal_error_text());
}

TEST_F(MessagesTest, TableKeepsAtMost256Entries) {
  std::vector<std::pair<std::uint32_t, std::string>> table;
  // 300 entries, numbered 200000 to 200299; only the first 256 (200000 to 200255) are kept, so
  // 200255 is found and 200256 is not.
  for (std::uint32_t i = 0; i < 300; ++i) table.emplace_back(200000 + i, "t");
  messages.set_table(std::move(table));
  EXPECT_EQ(messages.lookup(200255), "t");
  EXPECT_EQ(messages.lookup(200256), message_texts::internal_error_text());
}

TEST_F(MessagesTest, LibraryNoticesFitOneMessage) {
  // The notices must stay under the text limit and hold no '%', so formatting never cuts them or
  // treats part of them as a conversion.
  std::string_view notices = messages.lookup(100000);
  EXPECT_LT(notices.size(), Messages::kTextLimit);
  for (const char* name : {"SDL2", "zlib", "Snappy", "libdeflate"}) {
    EXPECT_NE(notices.find(name), std::string_view::npos) << name;
  }
  EXPECT_EQ(notices.find('%'), std::string_view::npos);
}

// The _at variant with a position source prepends the header filled with the script name and line,
// and error_position() then reports that same position.
TEST_F(MessagesTest, HeaderVariantsAddThePositionWhenATaskRuns) {
  source.position = ScriptPosition{cp932("シナリオ.txt"), 12};
  messages.set_position_source(&source);
  messages.show_message_args_at(104060, true, "qsbin\\qsl.qbn");
  EXPECT_EQ(only_dialog().text,
            "[対象ファイル]\nシナリオ.txt\n\n[場所]\n12 行目\n\n[内容]\n\n"
            "[qsbin\\qsl.qbn]ファイルが\n存在しません。");
  EXPECT_EQ(only_dialog().number, 104060u);
  EXPECT_EQ(only_dialog().kind, DialogKind::kErrorDialog);
  EXPECT_EQ(only_dialog().caption, "MIRETA Debug Info.");
  EXPECT_EQ(messages.error_position(), source.position);
}

TEST_F(MessagesTest, HeaderIsLeftOutWithoutAPosition) {
  struct Case {
    bool set_source;
    bool has_position;
    bool at_variant;
  };
  // No source at all, a source with no position, and a position that only the plain show_message
  // could use: each must give the bare text.
  const Case cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    platform::RecordingMessageSink local_sink;
    std::atomic<std::uint8_t> local_quit{0};
    Messages local(local_sink, local_quit);
    // Debug mode is on, so a missing edit button here can only come from the missing position.
    local.set_debug_mode(true);
    FixedPosition position;
    if (c.has_position) position.position = ScriptPosition{"a.txt", 3};
    if (c.set_source) local.set_position_source(&position);
    if (c.at_variant) {
      local.show_message_at(100010, true);
    } else {
      local.show_message(100010, true);
    }
    ASSERT_EQ(local_sink.shown.size(), 1u);
    EXPECT_EQ(local_sink.shown[0].text, "メモリ不足です。");
    EXPECT_FALSE(local_sink.shown[0].edit_button);
    EXPECT_FALSE(local.error_position().has_value());
  }
}

TEST_F(MessagesTest, ScriptNameIsTextNotFormat) {
  // The name holds conversions that must come out literally; only the table text "[%s]" takes the
  // argument "arg".
  source.position = ScriptPosition{"a%s%n.txt", 1};
  messages.set_position_source(&source);
  messages.set_table({{101000, "[%s]"}});
  messages.show_message_args_at(101000, true, "arg");
  EXPECT_EQ(only_dialog().text, "[対象ファイル]\na%s%n.txt\n\n[場所]\n1 行目\n\n[内容]\n\n[arg]");
}

// Once a dialog has been shown, later ones are not shown and the cursor hook is not called again,
// yet a fatal one (true) still sets quit to 1 and a warning (false) leaves it as it is.
TEST_F(MessagesTest, DialogIsShownOnceButFatalStillQuits) {
  int cursor_calls = 0;
  messages.set_cursor_hook([&] { ++cursor_calls; });
  messages.show_message(100010, false);
  EXPECT_EQ(quit.load(), 0);
  EXPECT_TRUE(messages.dialog_shown());
  messages.show_message(104110, true);
  EXPECT_EQ(quit.load(), 1);
  messages.show_message(104111, false);
  EXPECT_EQ(quit.load(), 1) << "a warning must not cancel the quit";
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(cursor_calls, 1);
}

TEST_F(MessagesTest, WarningAfterQuitRequestKeepsQuit) {
  // A quit that is already pending must survive a later warning.
  quit.store(1);  // a quit command or a close request
  messages.show_message(100010, false);
  EXPECT_EQ(quit.load(), 1);
}

TEST_F(MessagesTest, HostileTableTextsFormatSafely) {
  struct Case {
    std::uint32_t number;
    std::function<void(Messages&, std::uint32_t)> raise;
    std::string expected;
  };
  // "%s%s%s%n" has one argument, so only the first %s is filled; in "%I64d|%d" the 7 is taken by
  // %I64d and %d stays literal; a lone trailing % stays; "%d" does not take a text argument; "%%"
  // gives "%" while the unknown %5.2q stays as written.
  const Case cases[] = {
      {101000, [](Messages& m, std::uint32_t n) { m.show_message_args(n, true, "name"); },
       "name%s%s%n"},
      {101001, [](Messages& m, std::uint32_t n) { m.show_message_args(n, true, 7); }, "7|%d"},
      {101002, [](Messages& m, std::uint32_t n) { m.show_message(n, true); }, "100%"},
      {101003, [](Messages& m, std::uint32_t n) { m.show_message_args(n, true, "text"); }, "%d"},
      {101004, [](Messages& m, std::uint32_t n) { m.show_message(n, true); }, "%|%5.2q"},
  };
  for (const Case& c : cases) {
    platform::RecordingMessageSink local_sink;
    std::atomic<std::uint8_t> local_quit{0};
    Messages local(local_sink, local_quit);
    local.set_table({{101000, "%s%s%s%n"},
                     {101001, "%I64d|%d"},
                     {101002, "100%"},
                     {101003, "%d"},
                     {101004, "%%|%5.2q"}});
    c.raise(local, c.number);
    ASSERT_EQ(local_sink.shown.size(), 1u);
    EXPECT_EQ(local_sink.shown[0].text, c.expected) << c.number;
  }
}

TEST_F(MessagesTest, OverlongTextIsCutWithoutSplittingACharacter) {
  std::string kana;
  // 1000 two-byte characters, 2000 bytes in all, are far over the limit.
  for (int i = 0; i < 1000; ++i) kana += "\x82\xA0";  // あ
  std::string expected;
  // The text is cut to 511 whole characters (1022 bytes) rather than ending on the first half of a
  // pair.
  for (int i = 0; i < 511; ++i) expected += "あ";
  messages.set_table({{101000, kana}});
  messages.show_message(101000, true);
  EXPECT_EQ(only_dialog().text, expected);
}

TEST_F(MessagesTest, HeaderAndTextTogetherStayWithinTheLimit) {
  // Single-byte filler lets the header plus text fill the limit exactly, so the combined CP932
  // size must equal kTextLimit.
  std::string filler(2000, 'x');
  source.position = ScriptPosition{"s.txt", 9};
  messages.set_position_source(&source);
  messages.set_table({{101000, filler}});
  messages.show_message_at(101000, true);
  EXPECT_EQ(platform::utf8_to_cp932(only_dialog().text)->size(), Messages::kTextLimit);
}

TEST_F(MessagesTest, EditButtonNeedsDebugModeAndAPosition) {
  struct Case {
    bool debug;
    bool position;
    bool offered;
  };
  // The edit button is offered only when debug mode is on and a position is known; each other
  // combination here leaves it off.
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    platform::RecordingMessageSink local_sink;
    std::atomic<std::uint8_t> local_quit{0};
    Messages local(local_sink, local_quit);
    FixedPosition position;
    if (c.position) position.position = ScriptPosition{"a.txt", 3};
    local.set_position_source(&position);
    local.set_debug_mode(c.debug);
    local.show_message_at(100010, true);
    ASSERT_EQ(local_sink.shown.size(), 1u);
    EXPECT_EQ(local_sink.shown[0].edit_button, c.offered);
  }
}

TEST_F(MessagesTest, EditCallsTheEditorAndShowsTheDialogAgain) {
  std::vector<ScriptPosition> opened;
  source.position = ScriptPosition{"main.txt", 42};
  messages.set_position_source(&source);
  messages.set_debug_mode(true);
  messages.set_editor_hook([&](const ScriptPosition& p) { opened.push_back(p); });
  // Each Edit answer calls the editor hook with the error position and shows the same dialog
  // again; Exit ends the loop, giving three shows and two editor calls.
  sink.next_answers = {DialogAnswer::kEdit, DialogAnswer::kEdit, DialogAnswer::kExit};
  messages.show_message_at(100010, true);
  EXPECT_EQ(sink.shown.size(), 3u);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], (ScriptPosition{"main.txt", 42}));
  EXPECT_EQ(sink.shown[2].text, sink.shown[0].text);
}

TEST_F(MessagesTest, EditAnswerWithoutEditButtonCloses) {
  messages.set_debug_mode(true);
  // Without a position there is no edit button, so the first Edit answer closes the dialog and the
  // second queued answer is never used.
  sink.next_answers = {DialogAnswer::kEdit, DialogAnswer::kEdit};
  messages.show_message(100010, true);
  EXPECT_EQ(sink.shown.size(), 1u);
}

TEST_F(MessagesTest, CaptionIsConvertedFromCp932) {
  // An ASCII caption reads the same in CP932 and in UTF-8.
  messages.set_caption("License Information");
  messages.show_message(100000, true);
  EXPECT_EQ(only_dialog().caption, "License Information");
}

TEST_F(MessagesTest, MessageBoxIsAPlainSystemBox) {
  messages.show_message(100010, true);  // the once-only rule does not apply to boxes
  // message_box is still shown after a dialog, is of kind kSystemBox with number 0, and formats
  // its two ints into the CP932 format.
  messages.message_box(cp932("エラー"), cp932("ＣＧサイズが大きすぎます。X=%d, Y=%d"), 9000, 600);
  ASSERT_EQ(sink.shown.size(), 2u);
  const platform::DialogRequest& box = sink.shown[1];
  EXPECT_EQ(box.kind, DialogKind::kSystemBox);
  EXPECT_EQ(box.number, 0u);
  EXPECT_EQ(box.caption, "エラー");
  EXPECT_EQ(box.text, "ＣＧサイズが大きすぎます。X=9000, Y=600");
  EXPECT_FALSE(box.edit_button);
}

TEST_F(MessagesTest, HeadlessLineCarriesNumberAndWholeText) {
  source.position = ScriptPosition{"a.txt", 5};
  messages.set_position_source(&source);
  messages.show_message_args_at(104010, true, "cg\\bg.png");
  // The line is the message number followed by the whole text with each newline turned into a
  // space, so each blank line in the header leaves two spaces.
  EXPECT_EQ(platform::headless_line(only_dialog()),
            "104010 [対象ファイル] a.txt  [場所] 5 行目  [内容]  [cg\\bg.png]ファイルを "
            "読み込めませんでした。");
}

}  // namespace
}  // namespace mireta
