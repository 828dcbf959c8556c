/*
 * Keeps an editable UTF-32 text with a caret, plus an input-method composition held beside the
 * text rather than in it. Every insertion, whether from set_text or committed text, goes through
 * insert, which normalises line breaks, drops control characters and applies the length limit.
 * handle turns keys into edits and caret moves. Up and Down measure in pixels with the font
 * remembered by the last draw, and count characters until a draw has run. draw scrolls both ways
 * so the caret stays in view and records where the caret landed.
 */
#include "ui/edit_field.h"

#include <algorithm>

#include "ui/text_run.h"
#include "ui/utf8.h"

namespace mireta::ui {
namespace {

// The C0 controls, DEL and the C1 range. insert deals with tabs and line breaks before it asks
// this.
bool is_control(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

}  // namespace

// The field is emptied first so that the limit and the single-line cut apply to the new text
// alone. Any composition in progress is dropped.
void EditField::set_text(std::u32string text) {
  text_.clear();
  caret_ = 0;
  composition_.clear();
  insert(text);
  caret_ = text_.size();
}

// Cleans `typed` and puts it in at the caret. For example, with a limit of 10, 8 characters held
// and "abcd" typed, the room is 2 and only "ab" goes in.
void EditField::insert(std::u32string_view typed) {
  std::u32string clean;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char32_t ch = typed[i];
    if (ch == U'\r') {
      // A CR followed by LF is skipped here, so the LF that follows makes the single break. A lone
      // CR becomes LF.
      if (i + 1 < typed.size() && typed[i + 1] == U'\n') continue;
      ch = U'\n';
    }
    if (ch == U'\n') {
      if (!multi_line_) break;  // one line keeps what came before the break
      clean.push_back(ch);
      continue;
    }
    if (ch == U'\t') ch = U' ';
    if (!is_control(ch)) clean.push_back(ch);
  }
  if (max_ != 0) {
    // Kept at 0 when the text already exceeds the limit, so the subtraction cannot wrap around.
    const std::size_t room = max_ > text_.size() ? max_ - text_.size() : 0;
    if (clean.size() > room) clean.resize(room);
  }
  text_.insert(caret_, clean);
  caret_ += clean.size();
  // An edit ends a run of vertical moves, so the next Up or Down measures the column afresh.
  wanted_x_ = -1;
}

std::size_t EditField::line_start(std::size_t at) const {
  while (at > 0 && text_[at - 1] != U'\n') --at;
  return at;
}

std::size_t EditField::line_end(std::size_t at) const {
  while (at < text_.size() && text_[at] != U'\n') ++at;
  return at;
}

// Only the sign of `lines` matters. The column is measured once per run of vertical moves. The
// caret stops before the first character whose midpoint reaches it: with wanted_x_ 10 and advances
// of 8, the first character gives 0+4<10, the second gives 8+4>=10, so the caret lands after one
// character.
void EditField::move_vertically(int lines, Font* font) {
  const std::size_t start = line_start(caret_);
  if (wanted_x_ < 0) {
    wanted_x_ = font != nullptr
                    ? font->measure(std::u32string_view(text_).substr(start, caret_ - start))
                    : static_cast<int>(caret_ - start);
  }
  std::size_t target = start;
  if (lines < 0) {
    // Up on the first line and Down on the last line leave the caret where it is.
    if (start == 0) return;
    target = line_start(start - 1);
  } else {
    const std::size_t end = line_end(caret_);
    if (end >= text_.size()) return;
    target = end + 1;
  }
  const std::size_t target_end = line_end(target);
  std::size_t pos = target;
  int x = 0;
  while (pos < target_end) {
    const int a = font != nullptr ? font->advance(text_[pos]) : 1;
    if (x + a / 2 >= wanted_x_) break;
    x += a;
    ++pos;
  }
  caret_ = pos;
}

bool EditField::handle(const platform::DialogInput& in) {
  using Kind = platform::DialogInput::Kind;
  using Key = platform::DialogKey;
  switch (in.kind) {
    case Kind::kText:
      composition_.clear();
      insert(decode_utf8(in.text));
      return true;
    case Kind::kComposition:
      composition_ = decode_utf8(in.text);
      return true;
    case Kind::kKey:
      break;
    default:
      return false;
  }
  // While composing, every key except Tab is claimed so that it stays with the input method. Tab
  // is left to the caller so the focus can still move.
  if (!composition_.empty()) return in.key != Key::kTab;  // the input method has the keys
  // Every key clears the remembered column. Only Up and Down restore it, so a run of vertical
  // moves keeps the column it started from.
  const int keep_x = wanted_x_;
  wanted_x_ = -1;
  switch (in.key) {
    case Key::kBackspace:
      if (caret_ > 0) text_.erase(--caret_, 1);
      return true;
    case Key::kDelete:
      if (caret_ < text_.size()) text_.erase(caret_, 1);
      return true;
    case Key::kLeft:
      if (caret_ > 0) --caret_;
      return true;
    case Key::kRight:
      if (caret_ < text_.size()) ++caret_;
      return true;
    case Key::kHome:
      caret_ = in.ctrl ? 0 : line_start(caret_);
      return true;
    case Key::kEnd:
      caret_ = in.ctrl ? text_.size() : line_end(caret_);
      return true;
    case Key::kUp:
    case Key::kDown:
      // In a one-line field Up and Down are not the field's, and they go to the caller.
      if (!multi_line_) return false;
      wanted_x_ = keep_x;
      move_vertically(in.key == Key::kUp ? -1 : 1, last_font_);
      return true;
    case Key::kEnter:
      // Ctrl+Enter, and Enter in a one-line field, are left to the caller.
      if (!multi_line_ || in.ctrl) return false;
      insert(U"\n");
      return true;
    case Key::kSpace:
    case Key::kOther:
      // Their characters arrive as text; the key itself is the field's.
      return !in.alt;
    default:
      return false;
  }
}

void EditField::draw(Canvas& canvas, Font& font, const Rect& r, bool focused, const Metrics& m,
                     const Theme& theme) {
  // Remembered for move_vertically, so pixel columns follow the font last drawn with.
  last_font_ = &font;
  canvas.set(r.intersect(canvas.clip()), theme.field);
  canvas.frame(r, focused ? theme.default_border : theme.field_border, m.border());
  const Rect inside = r.inset(m.border() + m.unit);
  const Rect old = canvas.set_clip(inside.intersect(canvas.clip()));

  // The caret's line and column, with the composition in place.
  const std::size_t start = line_start(caret_);
  int caret_line = 0;
  for (std::size_t i = 0; i < start; ++i) caret_line += text_[i] == U'\n' ? 1 : 0;
  // Includes the composition's width, so the caret is drawn after the text being composed.
  const int caret_x = font.measure(std::u32string_view(text_).substr(start, caret_ - start)) +
                      font.measure(composition_);
  const int visible = multi_line_ ? std::max(1, inside.h / font.line_height()) : 1;
  if (caret_line < first_line_) first_line_ = caret_line;
  if (caret_line >= first_line_ + visible) first_line_ = caret_line - visible + 1;
  // Past the right edge, less 2 pixels, the caret is brought a quarter width inside. With w 100,
  // caret_x 120 and scroll 0: 120>98, so scroll_x_ = 120-100+2+25 = 47 and the caret sits at 73.
  if (caret_x - scroll_x_ > inside.w - 2) scroll_x_ = caret_x - inside.w + 2 + inside.w / 4;
  if (caret_x < scroll_x_) scroll_x_ = std::max(0, caret_x - inside.w / 4);

  // A single line is centred vertically in the field.
  const int top = multi_line_ ? inside.y : inside.y + (inside.h - font.line_height()) / 2;
  int line = 0;
  std::size_t pos = 0;
  // The <= lets an empty text, or one ending in a line break, still yield a last empty line on
  // which to draw the caret.
  while (pos <= text_.size()) {
    const std::size_t end = line_end(pos);
    if (line >= first_line_ && line < first_line_ + visible) {
      const int y = top + (line - first_line_) * font.line_height();
      const int x0 = inside.x - scroll_x_;
      std::u32string_view row = std::u32string_view(text_).substr(pos, end - pos);
      if (line == caret_line && !composition_.empty()) {
        const std::size_t split = caret_ - pos;
        int x = x0 + draw_text(canvas, font, x0, y, row.substr(0, split), theme.text);
        const int cw = draw_text(canvas, font, x, y, composition_, theme.text);
        // The composition's underline sits just below the characters and is size/14 pixels thick,
        // at least 1.
        canvas.fill({x, y + font.size(), cw, std::max(1, font.size() / 14)}, theme.text);
        draw_text(canvas, font, x + cw, y, row.substr(split), theme.text);
      } else {
        draw_text(canvas, font, x0, y, row, theme.text);
      }
      if (line == caret_line) {
        // Recorded even when unfocused, so the input method's window can be placed.
        caret_rect_ = {x0 + caret_x, y, std::max(1, font.size() / 12), font.size()};
        if (focused) canvas.fill(caret_rect_, theme.caret);
      }
    }
    if (end >= text_.size()) break;
    pos = end + 1;
    ++line;
  }
  canvas.set_clip(old);
}

}  // namespace mireta::ui
