// Where numbered messages and message boxes go: a dialog on the desktop,
// a line on stderr when headless, or a recording in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mireta::platform {

enum class DialogKind {
  kErrorDialog,  // the numbered-message dialog (buttons 編集 / 終了)
  kSystemBox,    // a plain system-modal box with an OK button
  kQuestionBox,  // a box with the buttons, icon and default button the request names
};

// The button sets of a question box, left to right.
enum class BoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class BoxIcon { kNone, kInformation, kWarning, kError };

// kExit also answers a box closed without a choice (headless, window closed).
enum class DialogAnswer { kExit, kEdit, kOk, kCancel, kYes, kNo };

struct DialogRequest {
  DialogKind kind = DialogKind::kSystemBox;
  std::uint32_t number = 0;  // six-digit message number; 0 for plain boxes
  std::string caption;       // UTF-8
  std::string text;          // UTF-8, lines separated by '\n'
  bool edit_button = false;  // offer "編集(&E)" as the default button
  // Question boxes only.
  BoxButtons buttons = BoxButtons::kOk;
  BoxIcon icon = BoxIcon::kNone;
  std::size_t default_button = 0;  // index into the button set, left to right
};

// A modal text-entry dialog: one line (the script's input dialog) or several
// (the comment dialog).
struct TextInputRequest {
  std::string caption;         // UTF-8
  std::string prompt;          // UTF-8, shown above the edit field
  std::string initial_text;    // UTF-8
  std::size_t max_chars = 0;   // 0: no limit
  bool multi_line = false;     // Enter inserts a line break
  bool cancel_button = false;  // offer Cancel (and Escape) besides OK
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Blocks until the dialog is answered.
  virtual DialogAnswer show(const DialogRequest& request) = 0;
  // Blocks until the dialog is closed: the text confirmed with OK, or nullopt
  // when it was cancelled or could not be shown.
  virtual std::optional<std::string> ask_text(const TextInputRequest& /*request*/) {
    return std::nullopt;
  }
};

// Writes each request as one line: six-digit number, a space, the text with
// line feeds turned into spaces. Answers as if closed.
class StderrMessageSink final : public MessageSink {
 public:
  DialogAnswer show(const DialogRequest& request) override;
};

// The one-line form the headless sink prints (without the trailing newline).
std::string headless_line(const DialogRequest& request);

// Keeps every request; answers with a chosen answer (tests).
class RecordingMessageSink final : public MessageSink {
 public:
  DialogAnswer show(const DialogRequest& request) override {
    shown.push_back(request);
    if (next_answers.empty())
      return request.kind == DialogKind::kSystemBox ? DialogAnswer::kOk : DialogAnswer::kExit;
    DialogAnswer a = next_answers.front();
    next_answers.erase(next_answers.begin());
    return a;
  }
  std::optional<std::string> ask_text(const TextInputRequest& request) override {
    asked.push_back(request);
    if (next_texts.empty()) return std::nullopt;
    std::optional<std::string> t = next_texts.front();
    next_texts.erase(next_texts.begin());
    return t;
  }
  std::vector<DialogRequest> shown;
  std::vector<DialogAnswer> next_answers;
  std::vector<TextInputRequest> asked;
  std::vector<std::optional<std::string>> next_texts;
};

}  // namespace mireta::platform
