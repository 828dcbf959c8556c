// A text edit field: one line that scrolls sideways to keep the caret in
// view, or several lines (Enter breaks the line) that also scroll down.
// Typed and pasted text arrives as committed text; the input method's text
// being composed is shown at the caret, underlined, until it is committed.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dialog_surface.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/theme.h"

namespace mireta::ui {

class EditField {
 public:
  // `max_chars` 0: no limit. A line break counts as one character.
  EditField(bool multi_line, std::size_t max_chars) : multi_line_(multi_line), max_(max_chars) {}

  // The text, cut to the limit (and to its first line when single-line);
  // the caret goes to its end.
  void set_text(std::u32string text);
  const std::u32string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  const std::u32string& composition() const { return composition_; }
  bool multi_line() const { return multi_line_; }

  // Text, composition and editing keys (Backspace, Delete, arrows, Home,
  // End, Enter when multi-line). True when the input was the field's.
  bool handle(const platform::DialogInput& input);

  // The field's frame, text and caret (when focused) inside `r`; scrolls so
  // that the caret stays in view.
  void draw(Canvas& canvas, Font& font, const Rect& r, bool focused, const Metrics& m,
            const Theme& theme);
  // Where the caret was last drawn (for the input method's window).
  Rect caret_rect() const { return caret_rect_; }

 private:
  void insert(std::u32string_view typed);
  std::size_t line_start(std::size_t at) const;
  std::size_t line_end(std::size_t at) const;
  void move_vertically(int lines, Font* font);

  bool multi_line_;
  std::size_t max_;
  std::u32string text_;
  std::size_t caret_ = 0;
  std::u32string composition_;
  int scroll_x_ = 0;    // pixels hidden at the left
  int first_line_ = 0;  // multi-line: the first line shown
  int wanted_x_ = -1;   // the column Up and Down keep, in pixels
  Rect caret_rect_;
  Font* last_font_ = nullptr;
};

}  // namespace mireta::ui
