/*
 * Builds and runs the dialogs: error dialogs, message boxes and text entry. The constructors
 * choose the buttons, the default, the escape answer and the icon from the request. layout sizes
 * everything from the font and the area and caches a DialogLayout, which draw and the mouse
 * hit-tests use; it also stores the font, which scrolling needs. handle turns key, pad, text,
 * wheel and mouse input into focus moves, scrolling, press or escape, and the last two set
 * finished_ and answer_. Focus is one index over the field, at 0 when there is one, followed by
 * the buttons, so button indices are shifted by one when a field exists.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cmath>

#include "ui/utf8.h"

namespace mireta::ui {
namespace {

using platform::BoxButtons;
using platform::DialogAnswer;
using platform::DialogKind;
using Kind = platform::DialogInput::Kind;
using Key = platform::DialogKey;
using platform::PadButton;

constexpr char32_t kEditLabel[] = U"編集(&E)";
constexpr char32_t kExitLabel[] = U"終了(&X)";
constexpr char32_t kOkLabel[] = U"OK";
constexpr char32_t kCancelLabel[] = U"キャンセル";
constexpr char32_t kYesLabel[] = U"はい(&Y)";
constexpr char32_t kNoLabel[] = U"いいえ(&N)";

// The message wraps at this many font sizes; a multi-line field shows this
// many lines.
constexpr int kMessageEms = 30;
constexpr int kFieldEms = 24;
constexpr int kMultiLineRows = 6;

DialogButton button(const char32_t* label, DialogAnswer answer) {
  return {parse_mnemonic(label), answer};
}

}  // namespace

// `!(scale > 0)` also catches NaN, which becomes 1 like zero and negative scales. The size is then
// clamped between kMinFontSize and half of Font::kMaxSize.
int dialog_font_size(double scale) {
  if (!(scale > 0)) scale = 1;
  const long size = std::lround(Dialog::kBaseFontSize * scale);
  return static_cast<int>(std::clamp<long>(size, Dialog::kMinFontSize, Font::kMaxSize / 2));
}

Dialog::Dialog(const platform::DialogRequest& request)
    : kind_(request.kind), caption_(decode_utf8(request.caption)) {
  label_.set_text(decode_utf8(request.text));
  switch (request.kind) {
    case DialogKind::kErrorDialog:
      icon_ = platform::BoxIcon::kError;
      if (request.edit_button) buttons_.push_back(button(kEditLabel, DialogAnswer::kEdit));
      buttons_.push_back(button(kExitLabel, DialogAnswer::kExit));
      default_ = 0;  // 編集 when offered, else 終了
      escape_answer_ = DialogAnswer::kExit;
      break;
    case DialogKind::kSystemBox:
      buttons_.push_back(button(kOkLabel, DialogAnswer::kOk));
      escape_answer_ = DialogAnswer::kOk;
      break;
    case DialogKind::kQuestionBox:
      icon_ = request.icon;
      switch (request.buttons) {
        case BoxButtons::kOk:
          buttons_ = {button(kOkLabel, DialogAnswer::kOk)};
          escape_answer_ = DialogAnswer::kOk;
          break;
        case BoxButtons::kOkCancel:
          buttons_ = {button(kOkLabel, DialogAnswer::kOk),
                      button(kCancelLabel, DialogAnswer::kCancel)};
          escape_answer_ = DialogAnswer::kCancel;
          break;
        case BoxButtons::kYesNo:
          buttons_ = {button(kYesLabel, DialogAnswer::kYes), button(kNoLabel, DialogAnswer::kNo)};
          escape_answer_ = DialogAnswer::kNo;
          break;
        case BoxButtons::kYesNoCancel:
          buttons_ = {button(kYesLabel, DialogAnswer::kYes), button(kNoLabel, DialogAnswer::kNo),
                      button(kCancelLabel, DialogAnswer::kCancel)};
          escape_answer_ = DialogAnswer::kCancel;
          break;
      }
      // A default outside the button list falls back to the first button.
      default_ = request.default_button < buttons_.size() ? request.default_button : 0;
      break;
  }
  // These dialogs have no field, so the focus index equals the button index.
  focus_ = default_;
}

Dialog::Dialog(const platform::TextInputRequest& request)
    : kind_(DialogKind::kQuestionBox), caption_(decode_utf8(request.caption)) {
  label_.set_text(decode_utf8(request.prompt));
  field_.emplace(request.multi_line, request.max_chars);
  field_->set_text(decode_utf8(request.initial_text));
  buttons_.push_back(button(kOkLabel, DialogAnswer::kOk));
  if (request.cancel_button) {
    buttons_.push_back(button(kCancelLabel, DialogAnswer::kCancel));
    // Without a Cancel button there is no escape answer, so Escape does nothing.
    escape_answer_ = DialogAnswer::kCancel;
  }
  focus_ = 0;  // the field
}

// Only an OK press confirms the text; Cancel, Escape or a close gives nullopt.
std::optional<std::string> Dialog::text() const {
  if (!field_ || !text_confirmed_) return std::nullopt;
  return encode_utf8(field_->text());
}

// Turns the focus index into a button index, and returns npos while the field has focus.
std::size_t Dialog::focused_button() const {
  if (field_has_focus()) return npos;
  return focus_ - (field_ ? 1 : 0);
}

const DialogLayout& Dialog::layout(Font& font, int area_w, int area_h) {
  font_ = &font;
  const Metrics m = Metrics::for_font_size(font.size());
  const int f = font.size();
  const int margin = m.gap();
  const int pad = m.padding();
  const int border = m.border();
  DialogLayout l;
  l.font_size = f;

  // Buttons: all as wide as the widest, side by side.
  int bw = 0;
  // Every button gets the width of the widest label.
  for (const auto& b : buttons_) bw = std::max(bw, button_width(font, b.label, m));
  const int bh = button_height(font, m);
  const int n = static_cast<int>(buttons_.size());
  const int buttons_w = n * bw + (n - 1) * m.gap();

  const int icon_side = icon_ == platform::BoxIcon::kNone ? 0 : 2 * f;
  const int icon_room = icon_side > 0 ? icon_side + m.gap() + m.unit : 0;
  const int max_box_w = std::max(1, area_w - 2 * margin);
  // The inner width is capped at 30 ems or at the area minus margins, borders and padding,
  // whichever is smaller, and is at least 1. With f 16, the ems cap is 480.
  const int max_inner = std::max(1, std::min(kMessageEms * f, max_box_w - 2 * border - 2 * pad));

  // The message, wrapped as wide as it may be, then the inner width that
  // holds it, the buttons, the field and the caption.
  int text_room = std::max(f, max_inner - icon_room);
  // The message is wrapped at the widest room first. The inner width then becomes the largest of
  // message plus icon, the buttons, the field (24 ems at most) and the caption. It is capped
  // again, but never below the button row.
  label_.layout(font, text_room);
  int inner = std::max({label_.text_width() + icon_room, buttons_w,
                        field_ ? std::min(kFieldEms * f, max_inner) : 0,
                        std::min(font.measure(caption_) + 2 * m.gap(), max_inner)});
  inner = std::min(inner, std::max(buttons_w, max_inner));

  const int caption_h = caption_height(font, m);
  const int field_h = field_ ? (field_->multi_line() ? kMultiLineRows : 1) * font.line_height() +
                                   2 * (border + m.unit)
                             : 0;
  const int fixed_h =
      2 * border + caption_h + 2 * pad + bh + m.gap() * 2 + (field_ ? field_h + m.gap() : 0);
  const int max_box_h = std::max(1, area_h - 2 * margin);
  int text_h = std::max(label_.text_height(font), icon_side);
  const int room_h = std::max(font.line_height(), max_box_h - fixed_h);
  // When the wrapped text is taller than the room left, it is wrapped again, narrower, to make
  // space for a scroll bar, and the box shows as many whole lines as fit, at least one. For
  // example, room_h 100 with a line height of 18 gives 5 lines, or 90 pixels.
  if (label_.text_height(font) > room_h) {
    // Too long for the area: the message scrolls, beside its bar.
    text_room = std::max(f, inner - icon_room - m.scroll_bar() - m.unit);
    label_.layout(font, text_room);
    text_h = std::max(room_h / font.line_height() * font.line_height(), font.line_height());
  }
  // A scroll of zero clamps the current scroll position to the new height.
  label_.scroll_by(0, font, text_h);

  const int box_w = inner + 2 * pad + 2 * border;
  const int box_h = fixed_h + text_h;
  l.box = {0, 0, box_w, box_h};
  l.caption = {border, border, box_w - 2 * border, caption_h};
  const int top = border + caption_h + pad;
  const int left = border + pad;
  if (icon_side > 0) l.icon = {left, top, icon_side, icon_side};
  // A message lower than the icon is centred beside it.
  const int label_h = std::min(text_h, std::max(label_.text_height(font), font.line_height()));
  // label_h is no more than text_h, so a short message is centred vertically in the text area.
  l.message = {left + icon_room, top + (text_h - label_h) / 2, inner - icon_room, label_h};
  int y = top + text_h + m.gap();
  if (field_) {
    l.field = {left, y, inner, field_h};
    y += field_h + m.gap();
  }
  // An extra half gap sits above the buttons, and the row is centred in the inner width.
  y += m.gap() / 2;
  int x = left + (inner - buttons_w) / 2;
  for (int i = 0; i < n; ++i) {
    l.buttons.push_back({x, y, bw, bh});
    x += bw + m.gap();
  }
  layout_ = std::move(l);
  return layout_;
}

void Dialog::draw(Canvas& canvas, Font& font) {
  const Metrics m = Metrics::for_font_size(font.size());
  // Drawing is clipped to the box within the caller's clip, and the old clip is restored at the
  // end.
  const Rect old = canvas.set_clip(layout_.box.intersect(canvas.clip()));
  draw_box_frame(canvas, layout_.box, font, caption_, m, theme_);
  if (!layout_.icon.empty()) draw_icon(canvas, layout_.icon, icon_);
  label_.draw(canvas, font, layout_.message, m, theme_);
  if (field_) field_->draw(canvas, font, layout_.field, field_has_focus(), m, theme_);
  for (std::size_t i = 0; i < buttons_.size() && i < layout_.buttons.size(); ++i) {
    ButtonState state;
    state.focused = focused_button() == i;
    // The default highlight shows only when no button has focus, that is, while the field holds
    // it.
    state.is_default = i == default_ && (field_has_focus() || focused_button() == npos);
    // A button looks pressed only while the pointer is still over the button it went down on.
    state.pressed = pressed_ == i && hot_ == i;
    state.hot = hot_ == i;
    draw_button(canvas, layout_.buttons[i], font, buttons_[i].label, state, m, theme_);
  }
  canvas.set_clip(old);
}

// Out-of-range indices, npos among them, are ignored. Only an OK answer confirms the text.
void Dialog::press(std::size_t b) {
  if (b >= buttons_.size()) return;
  finished_ = true;
  answer_ = buttons_[b].answer;
  text_confirmed_ = answer_ == DialogAnswer::kOk;
}

// Does nothing unless the dialog has an escape answer.
void Dialog::escape() {
  if (!escape_answer_) return;
  finished_ = true;
  answer_ = *escape_answer_;
}

// buttons_only keeps the field out of the cycle. Focus on the field enters the cycle at its first
// entry plus step, so with a field and two buttons, one step right from the field lands on index
// 2.
void Dialog::move_focus(int step, bool buttons_only) {
  const std::size_t count = focus_count();
  if (count == 0) return;
  const std::size_t first = buttons_only && field_ ? 1 : 0;
  const std::size_t span = count - first;
  if (span == 0) return;
  const int n = static_cast<int>(span);
  int at = focus_ < first ? 0 : static_cast<int>(focus_ - first);
  // The double modulo keeps negative steps in range: with a field and two buttons, focus 2
  // stepping right gives (1 + 1) % 2 = 0, which wraps to focus 1.
  at = ((at + step) % n + n) % n;
  focus_ = first + static_cast<std::size_t>(at);
}

// A page is the visible lines minus one, at least one, so one line overlaps between pages.
void Dialog::scroll_pages(int pages) {
  if (font_ == nullptr) return;
  const int h = layout_.message.h;
  label_.scroll_by(pages * std::max(1, label_.visible_lines(*font_, h) - 1), *font_, h);
}

std::size_t Dialog::button_at(int x, int y) const {
  for (std::size_t i = 0; i < layout_.buttons.size(); ++i)
    if (layout_.buttons[i].contains(x, y)) return i;
  return npos;
}

bool Dialog::handle_key(const platform::DialogInput& in) {
  // The focused field gets keys first, unless Alt is held; keys it does not use fall through to
  // the dialog keys.
  if (field_has_focus() && !in.alt && field_->handle(in)) return true;
  switch (in.key) {
    case Key::kTab:
      move_focus(in.shift ? -1 : 1, false);
      return true;
    case Key::kLeft:
    case Key::kUp:
      move_focus(-1, true);
      return true;
    case Key::kRight:
    case Key::kDown:
      move_focus(1, true);
      return true;
    case Key::kEnter:
      // Enter in the field presses the default button.
      press(field_has_focus() ? default_ : focused_button());
      return true;
    case Key::kSpace:
      if (!field_has_focus()) press(focused_button());
      return true;
    case Key::kEscape:
      escape();
      return true;
    case Key::kPageUp:
      scroll_pages(-1);
      return true;
    case Key::kPageDown:
      scroll_pages(1);
      return true;
    default:
      break;
  }
  // Mnemonic letters apply only when the field does not have focus, or with Alt, so typing in the
  // field is not taken as a button press.
  if (in.letter != 0 && (!field_has_focus() || in.alt)) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (mnemonic_matches(buttons_[i].label, in.letter)) {
        focus_ = i + (field_ ? 1 : 0);
        press(i);
        return true;
      }
    }
  }
  return false;
}

bool Dialog::handle_pad(PadButton pad) {
  switch (pad) {
    case PadButton::kA:
      press(field_has_focus() ? default_ : focused_button());
      return true;
    case PadButton::kB:
    case PadButton::kBack:
      escape();
      return true;
    case PadButton::kStart:
      // Start presses the default button wherever focus is.
      press(default_);
      return true;
    case PadButton::kUp:
    case PadButton::kLeft:
      move_focus(-1, false);
      return true;
    case PadButton::kDown:
    case PadButton::kRight:
      move_focus(1, false);
      return true;
    case PadButton::kLeftShoulder:
      scroll_pages(-1);
      return true;
    case PadButton::kRightShoulder:
      scroll_pages(1);
      return true;
  }
  return false;
}

bool Dialog::handle(const platform::DialogInput& in) {
  if (finished_) return false;
  switch (in.kind) {
    case Kind::kKey:
      return handle_key(in);
    case Kind::kText:
    case Kind::kComposition:
      // Text and composition input goes only to a focused field.
      return field_has_focus() && field_->handle(in);
    case Kind::kPad:
      return handle_pad(in.pad);
    case Kind::kClose:
      if (escape_answer_) {
        escape();
      } else {
        // A text entry without Cancel closed from outside: nothing confirmed.
        finished_ = true;
        answer_ = DialogAnswer::kCancel;
      }
      return true;
    case Kind::kWheel:
      // Each wheel notch scrolls 3 with the sign reversed.
      if (font_ != nullptr) label_.scroll_by(-in.wheel * 3, *font_, layout_.message.h);
      return true;
    case Kind::kMouseDown: {
      // The button under the pointer becomes both pressed and hot. A press elsewhere may focus the
      // field, or page the message up or down when it lands on the scroll bar strip in the top or
      // bottom half.
      pressed_ = hot_ = button_at(in.x, in.y);
      if (pressed_ != npos) {
        focus_ = pressed_ + (field_ ? 1 : 0);
      } else if (field_ && layout_.field.contains(in.x, in.y)) {
        focus_ = 0;
      } else if (layout_.message.contains(in.x, in.y) && font_ != nullptr &&
                 label_.scrolls(*font_, layout_.message.h) &&
                 in.x >=
                     layout_.message.right() - Metrics::for_font_size(font_->size()).scroll_bar()) {
        scroll_pages(in.y < layout_.message.y + layout_.message.h / 2 ? -1 : 1);
      }
      return true;
    }
    case Kind::kMotion: {
      const std::size_t hot = button_at(in.x, in.y);
      // Returns whether the hot button changed.
      if (hot == hot_) return false;
      hot_ = hot;
      return true;
    }
    case Kind::kMouseUp: {
      const std::size_t up = button_at(in.x, in.y);
      const std::size_t down = pressed_;
      pressed_ = npos;
      // A button is pressed only when the release happens over the same button the press started
      // on.
      if (down != npos && up == down) press(down);
      return true;
    }
  }
  return false;
}

}  // namespace mireta::ui
