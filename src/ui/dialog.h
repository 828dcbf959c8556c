// The engine's own modal box: the numbered-message dialog, plain and
// question boxes, and the text-entry dialog. A pure state machine (keys,
// mouse and game-controller input in, an answer out) with its layout and
// drawing; where it is shown and how input reaches it is the caller's.
//
// Keys: Tab and Shift+Tab move the focus; Left/Up and Right/Down move it
// between the buttons; Enter or Space press the focused button (Enter in a
// one-line field presses the default); Escape answers as the box's way out
// (Cancel, No, 終了, OK); a button's mnemonic letter presses it (with Alt
// while an edit field has the focus); Page Up/Down and the wheel scroll a
// long message. The pad: A presses the focused button, B is Escape, Start
// the default button, the directions move the focus, the shoulders scroll.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_surface.h"
#include "platform/message_sink.h"
#include "ui/canvas.h"
#include "ui/edit_field.h"
#include "ui/font.h"
#include "ui/text_run.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace mireta::ui {

struct DialogButton {
  Mnemonic label;
  platform::DialogAnswer answer = platform::DialogAnswer::kOk;
};

// Where each part of the box lies, in the box's own pixels (the box at 0, 0).
struct DialogLayout {
  Rect box;
  Rect caption;  // the caption band
  Rect icon;     // empty without an icon
  Rect message;  // the message or prompt (with its scroll bar)
  Rect field;    // the edit field; empty without one
  std::vector<Rect> buttons;
  int font_size = 0;
};

// The font size for a box drawn on an area where the game's picture is
// drawn `scale` times its own size: the base size scaled, never below a
// readable size.
int dialog_font_size(double scale);

class Dialog {
 public:
  static constexpr int kBaseFontSize = 16;
  static constexpr int kMinFontSize = 12;

  explicit Dialog(const platform::DialogRequest& request);
  explicit Dialog(const platform::TextInputRequest& request);

  const std::vector<DialogButton>& buttons() const { return buttons_; }
  bool has_field() const { return field_.has_value(); }
  const EditField* field() const { return field_ ? &*field_ : nullptr; }

  // Lays the box out to fit in an area of `area_w` x `area_h` pixels: the
  // message wraps at a comfortable width and scrolls when the area is too
  // low for it. Mouse input is taken in the box's own pixels.
  const DialogLayout& layout(Font& font, int area_w, int area_h);
  const DialogLayout& current_layout() const { return layout_; }
  // Draws the laid-out box into a canvas of the box's size (or larger).
  void draw(Canvas& canvas, Font& font);

  // One input; mouse positions in the box's pixels. True when it changed
  // what the box shows or ended it.
  bool handle(const platform::DialogInput& input);

  bool finished() const { return finished_; }
  platform::DialogAnswer answer() const { return answer_; }
  // The text-entry dialog: the field's text once confirmed with OK;
  // nullopt when cancelled (or for other boxes).
  std::optional<std::string> text() const;

  // The focus: the edit field (when there is one) comes first, then the
  // buttons left to right.
  std::size_t focus() const { return focus_; }
  bool field_has_focus() const { return field_ && focus_ == 0; }
  // Which button has the focus; npos when the field has it.
  std::size_t focused_button() const;
  std::size_t default_button() const { return default_; }
  int first_message_line() const { return label_.first_line(); }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  void press(std::size_t button);
  void escape();
  void move_focus(int step, bool buttons_only);
  void scroll_pages(int pages);
  std::size_t button_at(int x, int y) const;
  std::size_t focus_count() const { return buttons_.size() + (field_ ? 1 : 0); }
  bool handle_key(const platform::DialogInput& in);
  bool handle_pad(platform::PadButton pad);

  platform::DialogKind kind_ = platform::DialogKind::kSystemBox;
  std::u32string caption_;
  platform::BoxIcon icon_ = platform::BoxIcon::kNone;
  WrappedLabel label_;
  std::optional<EditField> field_;
  std::vector<DialogButton> buttons_;
  std::size_t default_ = 0;
  std::optional<platform::DialogAnswer> escape_answer_;  // nullopt: Escape does nothing
  std::size_t focus_ = 0;
  std::size_t pressed_ = npos;  // the button the mouse went down on
  std::size_t hot_ = npos;      // the button under the mouse
  bool finished_ = false;
  platform::DialogAnswer answer_ = platform::DialogAnswer::kExit;
  bool text_confirmed_ = false;
  DialogLayout layout_;
  Font* font_ = nullptr;  // the font of the last layout
  Theme theme_;
};

}  // namespace mireta::ui
