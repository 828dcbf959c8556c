// The kit's widgets for boxes and menus, each drawn into a Canvas with a
// Font, a Theme and sizes from Metrics:
//
//   draw_box_frame    a box with border, caption band and face
//   draw_button       a push button with its mnemonic, default and focus marks
//   draw_icon         information, warning and error signs, drawn by code
//   draw_check_mark, draw_submenu_arrow, draw_separator   menu items' parts
//   draw_scroll_bar   a track with a thumb
//   WrappedLabel      text wrapped by the Japanese rules, scrolled by lines
//
// The edit field is in edit_field.h. Plain primitives (rectangles, frames,
// discs, lines) are Canvas's; text runs, ellipsis and mnemonics text_run.h's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_sink.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/text_run.h"
#include "ui/theme.h"

namespace mireta::ui {

// The caption band's height for a font.
int caption_height(Font& font, const Metrics& m);
// Draws the box: its face, a border, and when `caption` is not empty a
// band at the top with the caption cut to fit. Returns the inside below the
// band.
Rect draw_box_frame(Canvas& canvas, const Rect& box, Font& font, std::u32string_view caption,
                    const Metrics& m, const Theme& theme);

struct ButtonState {
  bool focused = false;     // the dotted ring inside
  bool is_default = false;  // the thick accent border
  bool pressed = false;
  bool hot = false;  // under the mouse
};
// The width and height a button wants for its label.
int button_width(Font& font, const Mnemonic& label, const Metrics& m);
int button_height(Font& font, const Metrics& m);
void draw_button(Canvas& canvas, const Rect& r, Font& font, const Mnemonic& label,
                 const ButtonState& state, const Metrics& m, const Theme& theme);

// The sign of a box's kind in the square `r`; nothing for kNone.
void draw_icon(Canvas& canvas, const Rect& r, platform::BoxIcon icon);

// A check mark filling the square `r`.
void draw_check_mark(Canvas& canvas, const Rect& r, Colour colour);
// A small triangle pointing right, centred in `r`.
void draw_submenu_arrow(Canvas& canvas, const Rect& r, Colour colour);
// A one-pixel line across `width` at row `y`, etched.
void draw_separator(Canvas& canvas, int x, int y, int width, const Theme& theme);
// A vertical bar in `r`: `first` of `total` lines, `visible` of them shown.
void draw_scroll_bar(Canvas& canvas, const Rect& r, int first, int visible, int total,
                     const Theme& theme);

// Text wrapped to a width, shown from a first line; long texts scroll.
class WrappedLabel {
 public:
  void set_text(std::u32string text) {
    text_ = std::move(text);
    width_ = -1;
  }
  const std::u32string& text() const { return text_; }
  // Wraps for `width` pixels (again only when the width or font changed).
  void layout(Font& font, int width);
  const std::vector<std::u32string>& lines() const { return lines_; }
  // The width of the widest line, and the height of all lines.
  int text_width() const { return text_width_; }
  int text_height(const Font& font) const {
    return static_cast<int>(lines_.size()) * font.line_height();
  }

  // Lines that fit in `height`; the first shown line, kept in range.
  int visible_lines(const Font& font, int height) const;
  int first_line() const { return first_; }
  void scroll_to(int first, const Font& font, int height);
  void scroll_by(int lines, const Font& font, int height) {
    scroll_to(first_ + lines, font, height);
  }
  bool scrolls(const Font& font, int height) const {
    return static_cast<int>(lines_.size()) > visible_lines(font, height);
  }

  // The lines from the first shown one, clipped to `r`; a scroll bar at the
  // right edge when they do not all fit (layout for r.w minus the bar).
  void draw(Canvas& canvas, Font& font, const Rect& r, const Metrics& m, const Theme& theme) const;

 private:
  std::u32string text_;
  std::vector<std::u32string> lines_;
  int width_ = -1;
  int font_size_ = 0;
  int text_width_ = 0;
  int first_ = 0;
};

}  // namespace mireta::ui
