// Every box the engine raises - numbered messages, plain boxes, questions
// (the close and corner-exit questions among them) and text entry - drawn
// by the engine's own dialog over the main window, or in a window of its
// own before there is one. Without a desktop a box goes to the platform's
// sink (the headless line, or a test's recording); when no font at all
// loads, to the platform's sink with an ASCII note and the message number.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "text/font_list.h"

namespace mireta {

namespace ui {
class Dialog;
}

class DialogBoxes final : public platform::MessageSink {
 public:
  using FontLoader = std::function<text::FontList()>;
  // Runs work on the main thread (at once when called there).
  using MainThreadRunner = std::function<void(const std::function<void()>&)>;

  // `load_fonts` is called once, when the first box is drawn (default: the
  // installed fonts).
  explicit DialogBoxes(platform::Platform& platform, FontLoader load_fonts = {});
  ~DialogBoxes() override;
  DialogBoxes(const DialogBoxes&) = delete;
  DialogBoxes& operator=(const DialogBoxes&) = delete;

  // Makes the desktop's Yes/No questions come here.
  void install();
  // Boxes raised on another thread are shown through `runner`.
  void set_main_thread_runner(MainThreadRunner runner) { runner_ = std::move(runner); }

  platform::DialogAnswer show(const platform::DialogRequest& request) override;
  std::optional<std::string> ask_text(const platform::TextInputRequest& request) override;
  // Yes (true) or No; nullopt when no box could be shown.
  std::optional<bool> ask_yes_no(const std::string& caption_utf8, const std::string& text_utf8);

  // The ASCII stand-in for a box when no font can draw it.
  static platform::DialogRequest no_font_request(const platform::DialogRequest& request);

 private:
  enum class Outcome { kAnswered, kNoDesktop, kNoFont };
  // Runs `dialog` to its end on a surface titled `caption` (main thread).
  Outcome run(ui::Dialog& dialog, const std::string& caption);
  const text::FontList& fonts();
  void on_main_thread(const std::function<void()>& work);

  platform::Platform& platform_;
  FontLoader load_fonts_;
  std::optional<text::FontList> fonts_;
  MainThreadRunner runner_;
  bool installed_ = false;
};

}  // namespace mireta
