// Where numbered messages and message boxes go: a dialog on the desktop,
// a line on stderr when headless, or a recording in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mireta::platform {

enum class DialogKind {
  kErrorDialog,  // the numbered-message dialog (buttons 編集 / 終了)
  kSystemBox,    // a plain system-modal box with an OK button
};

enum class DialogAnswer { kExit, kEdit, kOk };

struct DialogRequest {
  DialogKind kind = DialogKind::kSystemBox;
  std::uint32_t number = 0;  // six-digit message number; 0 for plain boxes
  std::string caption;       // UTF-8
  std::string text;          // UTF-8, lines separated by '\n'
  bool edit_button = false;  // offer "編集(&E)" as the default button
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Blocks until the dialog is answered.
  virtual DialogAnswer show(const DialogRequest& request) = 0;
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
  std::vector<DialogRequest> shown;
  std::vector<DialogAnswer> next_answers;
};

}  // namespace mireta::platform
