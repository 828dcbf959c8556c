// CLIPBOARD_SET/GET, CSV_READ, MESSAGE_BOX, REGISTRY_READ and SYSTEM_FUNCTION
// in whole games built from the text form and run headless.
#include <filesystem>
#include <fstream>

#include "base/message_numbers.h"
#include "layers/layer_game.h"

namespace mireta::testing {
namespace {

using platform::BoxButtons;
using platform::BoxIcon;
using platform::DialogAnswer;
using platform::RecordingMessageSink;

// Result reads these globals by number in declaration order: text(1000) is s, n(0, 1001) is n,
// text(1002) is r and text(1003, k) is f[k].
constexpr const char* kDeclarations = R"(GLOBAL STR s = "keep"
GLOBAL INT n = -1
GLOBAL REAL r = -1.0
GLOBAL STR f[6] = "-"
)";

class SystemGame : public LayerGame {
 protected:
  // The dialogs asked for are kept from the run's sink in `asked`.
  Result play(const std::string& body, std::uint64_t frames = 4) {
    // The inspect callback copies the text dialogs the last run's sink was asked for into asked.
    return run("*SYSTEM_START\n" + body + "QUIT\n", kDeclarations, frames,
               [this](Engine&) { asked = sinks_.back()->asked; });
  }
  std::vector<platform::TextInputRequest> asked;
  // The recording sink of the next run.
  void answer(std::function<void(RecordingMessageSink&)> set) {
    // The cast assumes the headless platform's message_sink() is a RecordingMessageSink.
    prepare = [set](platform::HeadlessPlatform& p) {
      set(static_cast<RecordingMessageSink&>(p.message_sink()));
    };
  }
  // Wraps the text in quotes without escaping, which matches how Result::text shows a string with
  // no special characters.
  static std::string json(std::string_view text) { return "\"" + std::string(text) + "\""; }
};

TEST_F(SystemGame, TheClipboardCarriesOneLineOfText) {
  struct Case {
    const char* what;
    std::string on_clipboard;
    std::string expected;
  };
  // A game's text holds CP932, where the last character takes two bytes. 1023 'x' plus those two
  // bytes is 1025, over the 1024 limit, so the whole character is dropped rather than half of it.
  const Case cases[] = {
      {"line breaks and tabs dropped", "abc\r\n\tdef", "abcdef"},
      {"3000 bytes cut to 1024", std::string(3000, 'x'), std::string(1024, 'x')},
      {"a character cut in two at the limit is dropped", std::string(1023, 'x') + "\xE8\xA1\xA8",
       std::string(1023, 'x')},
      {"what CP932 cannot hold becomes '?'",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
  };
  for (const Case& c : cases) {
    // Each case's text is put on the platform clipboard before its run.
    prepare = [&c](platform::HeadlessPlatform& p) { p.clipboard().set_text(c.on_clipboard); };
    Result r = play("CLIPBOARD_GET get=1 target=s\n");
    ASSERT_EQ(r.message(), 0u) << c.what;
    EXPECT_EQ(r.text(1000), json(c.expected)) << c.what;
  }
  prepare = {};
  // With prepare cleared, the game sets the clipboard itself, and the Japanese text survives the
  // round trip.
  Result japanese = play("CLIPBOARD_SET set=1 text=\"表示です\"\nCLIPBOARD_GET get=1 target=s\n");
  EXPECT_EQ(japanese.message(), 0u);
  EXPECT_EQ(japanese.text(1000), json("表示です"));
}

TEST_F(SystemGame, AnEmptyClipboardEndsTheTurnAndKeepsTheTarget) {
  // Only one frame runs. The empty clipboard ends the turn, so neither n = 1 nor the second
  // CLIPBOARD_GET runs, and s keeps "keep".
  Result r = play("CLIPBOARD_GET get=1 target=s\nn = 1\nCLIPBOARD_GET target=s\n", 1);
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.text(1000), "\"keep\"");
  EXPECT_EQ(r.n(0, 1001), -1) << "the turn ended at the empty clipboard";
  // With three frames the task resumes in the next frame and sets n.
  Result later = play("CLIPBOARD_GET get=1 target=s\nn = 1\n", 3);
  EXPECT_EQ(later.n(0, 1001), 1) << "the task goes on in the next frame";
}

TEST_F(SystemGame, CsvReadStoresFieldsAndCounts) {
  add_file("table.csv", {'a', ',', 'b', '\r', '\n', 'c', ',', 'd', '\r', '\n'});
  Result r =
      play("CSV_READ \"TABLE.CSV\" read=1 target=f[3]\nCSV_READ \"table.csv\" count=1 target=n\n");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  EXPECT_EQ(r.text(1003, 0), "\"a\"") << "from element 0, whatever the target's element";
  EXPECT_EQ(r.text(1003, 3), "\"d\"");
  EXPECT_EQ(r.text(1003, 4), "\"\"");
  EXPECT_EQ(r.text(1003, 5), "\"-\"");
  EXPECT_EQ(r.n(0, 1001), 5);

  struct Failure {
    const char* what;
    std::string script;
    std::uint32_t message;
  };
  // A name outside the game folder is reported as a missing file, with no message of its own.
  const Failure failures[] = {
      {"a missing file", "CSV_READ \"none.csv\" read=1 target=f\n", msg::kFileNotFound},
      {"a name out of the game folder", "CSV_READ \"../x.csv\" count=1 target=n\n",
       msg::kFileNotFound},
      {"a count into a text", "CSV_READ \"table.csv\" count=1 target=s\n", msg::kWrongValueType},
  };
  for (const Failure& f : failures) {
    Result failed = play(f.script);
    EXPECT_EQ(failed.message(), f.message) << f.what;
  }
}

TEST_F(SystemGame, MessageBoxesAskWithTheScriptsButtonsAndAnswerInNumbers) {
  struct Case {
    const char* what;
    std::string keywords;
    BoxButtons buttons;
    std::size_t default_button;
    BoxIcon icon;
    DialogAnswer answer;
    std::int64_t stored;
  };
  // default_button counts from 1 in the script and from 0 in the request, and a number beyond the
  // buttons shown falls back to 0. yes_no_cancel beats yes_no, which beats ok_cancel whatever
  // their values, since yes_no=0 still gives Yes/No. Icons 1 and 2 give Information, 3 Warning and
  // 4 Error. The stored answers are OK 1 and Cancel 2 for OK/Cancel, and Yes 1, No 2 and Cancel 3
  // for the Yes forms.
  const Case cases[] = {
      {"OK", "", BoxButtons::kOk, 0, BoxIcon::kNone, DialogAnswer::kOk, 1},
      {"OK/Cancel, Cancel", "ok_cancel=1 icon=1", BoxButtons::kOkCancel, 0, BoxIcon::kInformation,
       DialogAnswer::kCancel, 2},
      {"Yes/No wins over OK/Cancel", "ok_cancel=1 yes_no=0 default_button=2 icon=2",
       BoxButtons::kYesNo, 1, BoxIcon::kInformation, DialogAnswer::kNo, 2},
      {"Yes/No/Cancel wins over both",
       "ok_cancel=1 yes_no=1 yes_no_cancel=1 default_button=3 icon=3", BoxButtons::kYesNoCancel, 2,
       BoxIcon::kWarning, DialogAnswer::kCancel, 3},
      {"a third default of two buttons is the first", "yes_no=1 default_button=3 icon=4",
       BoxButtons::kYesNo, 0, BoxIcon::kError, DialogAnswer::kYes, 1},
  };
  for (const Case& c : cases) {
    answer([&c](RecordingMessageSink& sink) { sink.next_answers = {c.answer}; });
    // Each game asks two boxes, but only the first gets a queued answer, and only its stored
    // number is checked.
    Result r = play("MESSAGE_BOX \"題\" text=\"%s%d\" result=n " + c.keywords +
                    "\nMESSAGE_BOX \"x\" result=r " + c.keywords + "\n");
    ASSERT_EQ(r.messages.size(), 2u) << c.what;
    const platform::DialogRequest& box = r.messages.front();
    EXPECT_EQ(box.kind, platform::DialogKind::kQuestionBox) << c.what;
    EXPECT_EQ(box.caption, "題") << c.what;
    EXPECT_EQ(box.text, "%s%d") << c.what << ": shown as written, never a format";
    EXPECT_EQ(box.buttons, c.buttons) << c.what;
    EXPECT_EQ(box.default_button, c.default_button) << c.what;
    EXPECT_EQ(box.icon, c.icon) << c.what;
    EXPECT_EQ(r.n(0, 1001), c.stored) << c.what;
  }
  prepare = {};
  Result real = play("MESSAGE_BOX \"x\" result=r yes_no=1\n");
  EXPECT_EQ(real.text(1002), "2") << "closed without a choice: No, as a real";

  // With do_nothing given, even as 0, no box is shown and n keeps -1.
  Result nothing = play("MESSAGE_BOX \"x\" result=n do_nothing=0\n");
  EXPECT_TRUE(nothing.messages.empty());
  EXPECT_EQ(nothing.n(0, 1001), -1);

  // The box is still asked, then storing a number into the text s raises kWrongValueType as a
  // second message.
  Result into_text = play("MESSAGE_BOX \"x\" result=s\n");
  ASSERT_EQ(into_text.messages.size(), 2u);
  EXPECT_EQ(into_text.messages.back().number, msg::kWrongValueType);
}

TEST_F(SystemGame, TheInputDialogHandsBackTheTypedText) {
  // The queued text is what the player types. input_limit becomes max_chars, and this dialog has
  // one line and no Cancel button.
  answer([](RecordingMessageSink& sink) { sink.next_texts = {std::string("名前")}; });
  Result r = play(
      "MESSAGE_BOX \"題\" text=\"お名前は？\" input=\"ななし\" input_limit=8 input_dialog=1 "
      "input_target=s result=n\n");
  ASSERT_EQ(r.message(), 0u);
  EXPECT_EQ(r.text(1000), json("名前"));
  EXPECT_EQ(r.n(0, 1001), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "題");
  EXPECT_EQ(asked[0].prompt, "お名前は？");
  EXPECT_EQ(asked[0].initial_text, "ななし");
  EXPECT_EQ(asked[0].max_chars, 8u);
  EXPECT_FALSE(asked[0].multi_line);
  EXPECT_FALSE(asked[0].cancel_button);

  prepare = {};
  Result unshown = play("MESSAGE_BOX input_dialog=1 input_target=s result=n\n", 1);
  EXPECT_EQ(unshown.text(1000), "\"keep\"") << "a dialog that cannot be shown stores nothing";
  EXPECT_EQ(unshown.n(0, 1001), -1);
}

TEST_F(SystemGame, RegistryReadsComeFromThePlayersFile) {
  // The file is placed where registry_file_path leads for this test's home and game folders.
  const std::filesystem::path file =
      root_ / "home" / ".config" / "mireta" / "registry" / "game.conf";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "HKEY_CURRENT_USER\\Software\\Maker\\Game\\Path = C:\\ゲーム\n";
  struct Case {
    const char* what;
    std::string script;
    std::string text;
    std::int64_t number;
  };
  // Value names match without case. A text target gets the value with its backslash, which the
  // quoted form shows doubled, while an INT target stays -1. A missing value gives "" and 0. The
  // lower-case root leaves both targets as they were.
  const Case cases[] = {
      {"a value",
       "REGISTRY_READ \"HKEY_CURRENT_USER/Software/Maker/Game\" value=\"path\" target=s\n"
       "REGISTRY_READ \"HKEY_CURRENT_USER/Software/Maker/Game\" value=\"Path\" target=n\n",
       json("C:\\\\ゲーム"), -1},
      {"a missing value",
       "REGISTRY_READ \"HKEY_USERS/x\" value=\"y\" target=s\n"
       "REGISTRY_READ \"HKEY_USERS/x\" target=n\n",
       "\"\"", 0},
      {"a root written in lower case",
       "REGISTRY_READ \"hkey_current_user/Software\" target=s\n"
       "REGISTRY_READ \"HKEY_CURRENT_USER\" target=n\n",
       "\"keep\"", -1},
  };
  for (const Case& c : cases) {
    Result r = play(c.script);
    ASSERT_EQ(r.message(), 0u) << c.what;
    EXPECT_EQ(r.text(1000), c.text) << c.what;
    EXPECT_EQ(r.n(0, 1001), c.number) << c.what;
  }
}

TEST_F(SystemGame, SystemFunctionsAnswerTheNumberAndKeepTheComment) {
  // 10205 reads the comment, and 1 stores 502 both into n and into the real r, where it shows as
  // "502".
  Result first = play(
      "SYSTEM_FUNCTION 10205 target=s\nSYSTEM_FUNCTION 1 target=n\n"
      "SYSTEM_FUNCTION 1 target=r\nSYSTEM_FUNCTION 1001 value1=n\n");
  ASSERT_EQ(first.message(), 0u);
  EXPECT_EQ(first.text(1000), "\"\"") << "no comment before the first OK";
  EXPECT_EQ(first.n(0, 1001), 502);
  EXPECT_EQ(first.text(1002), "502");

  answer([](RecordingMessageSink& sink) {
    sink.next_texts = {std::string("一行目\n二行目"), std::nullopt};
  });
  // The comment dialog opens on f[0]'s text. The first queued answer confirms two lines, and the
  // nullopt second answer is Cancel.
  Result dialog = play(
      "f[0] = \"元\"\nSYSTEM_FUNCTION 10201 target=n comment=f[0]\n"
      "SYSTEM_FUNCTION 10205 target=s\n"
      "SYSTEM_FUNCTION 10201 target=r\nSYSTEM_FUNCTION 10205 target=f[1]\n");
  ASSERT_EQ(dialog.message(), 0u);
  EXPECT_EQ(dialog.n(0, 1001), 1);
  // The typed '\n' is stored as CR LF, escaped in the quoted form.
  EXPECT_EQ(dialog.text(1000), json("一行目\\u000d\\u000a二行目"));
  EXPECT_EQ(dialog.text(1002), "0") << "Cancel";
  EXPECT_EQ(dialog.text(1003, 1), dialog.text(1000)) << "Cancel keeps the confirmed comment";
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "コメント編集");
  EXPECT_EQ(asked[0].initial_text, "元");
  EXPECT_EQ(asked[0].max_chars, 256u);
  EXPECT_TRUE(asked[0].multi_line);
  EXPECT_TRUE(asked[0].cancel_button);

  // Function 1 answers a number, so a text target is refused.
  Result into_text = play("SYSTEM_FUNCTION 1 target=s\n");
  EXPECT_EQ(into_text.message(), msg::kWrongValueType);
}

}  // namespace
}  // namespace mireta::testing
