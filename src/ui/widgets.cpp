/*
 * Draws the dialog widgets with Canvas primitives, with sizes from Metrics and colours from Theme.
 * Pieces that draw text narrow the canvas clip to their own area, draw, then restore the clip that
 * set_clip returned, so each call leaves the clip as it found it. WrappedLabel keeps the lines
 * from wrap_text for one width and font size. layout must run before draw, scrolling or text_width
 * give meaningful results, and each new layout resets scrolling to the top.
 */
#include "ui/widgets.h"

#include <algorithm>

#include "ui/line_break.h"

namespace mireta::ui {

int caption_height(Font& font, const Metrics& m) {
  // One unit above and below the text line; draw_box_frame places the caption at band y + unit.
  return font.line_height() + 2 * m.unit;
}

Rect draw_box_frame(Canvas& canvas, const Rect& box, Font& font, std::u32string_view caption,
                    const Metrics& m, const Theme& theme) {
  const int b = m.border();
  // The face goes first and the border last, so the frame lies over the face and the caption band.
  canvas.set(box, theme.face);
  Rect inside = box.inset(b);
  if (!caption.empty()) {
    const int band = caption_height(font, m);
    const Rect band_rect{inside.x, inside.y, inside.w, band};
    canvas.set(band_rect, theme.caption);
    // Intersecting with the current clip keeps the caption inside any clip the caller already set.
    // The width minus two gaps is passed on so that a long caption ends in an ellipsis.
    const Rect old = canvas.set_clip(band_rect.intersect(canvas.clip()));
    draw_text(canvas, font, band_rect.x + m.gap(), band_rect.y + m.unit, caption,
              theme.caption_text, band_rect.w - 2 * m.gap());
    canvas.set_clip(old);
    // max keeps the height from going negative when the box is shorter than the band.
    inside = {inside.x, inside.y + band, inside.w, std::max(0, inside.h - band)};
  }
  canvas.frame(box, theme.border, b);
  return inside;
}

int button_width(Font& font, const Mnemonic& label, const Metrics& m) {
  // With unit 4 the minimum is 76; a 40-pixel label plus 24 of padding gives 64, so the button is
  // 76 wide.
  return std::max(m.min_button_width(), font.measure(label.text) + 2 * m.button_pad_x());
}

int button_height(Font& font, const Metrics& m) {
  return font.line_height() + 2 * m.button_pad_y();
}

void draw_button(Canvas& canvas, const Rect& r, Font& font, const Mnemonic& label,
                 const ButtonState& state, const Metrics& m, const Theme& theme) {
  // Pressed takes precedence over hot.
  const Colour back = state.pressed ? theme.button_pressed
                      : state.hot   ? theme.button_hot
                                    : theme.button;
  canvas.set(r.intersect(canvas.clip()), back);
  // A focused button gets the same thick accent border as the default one, at least 2 pixels wide.
  if (state.is_default || state.focused) {
    canvas.frame(r, theme.default_border, std::max(2, m.border() * 2));
  } else {
    canvas.frame(r, theme.button_border, m.border());
  }
  const Rect old = canvas.set_clip(r.inset(m.border()).intersect(canvas.clip()));
  // Clamping the width to room centres an over-long label from the left margin. For example, w 100
  // and unit 4 give room 92; a 120-pixel label starts at r.x + 4, and draw_mnemonic cuts it and
  // drops the underline.
  const int room = r.w - 2 * m.unit;
  const int width = std::min(font.measure(label.text), room);
  const int shift = state.pressed ? 1 : 0;
  const int x = r.x + (r.w - width) / 2 + shift;
  const int y = r.y + (r.h - font.size()) / 2 + shift;
  draw_mnemonic(canvas, font, x, y, label, theme.text, room);
  canvas.set_clip(old);
  // Drawn after the clip is restored, inset at least 3 pixels so it stays inside the border.
  if (state.focused) canvas.dotted_frame(r.inset(std::max(3, m.unit)), theme.focus);
}

void draw_icon(Canvas& canvas, const Rect& r, platform::BoxIcon icon) {
  // Shapes are placed as fractions of s, the shorter side of r, from its top-left corner.
  const double x = r.x, y = r.y, s = std::min(r.w, r.h);
  const Colour white = rgb(0xFFFFFF);
  switch (icon) {
    case platform::BoxIcon::kNone:
      return;
    case platform::BoxIcon::kInformation:
      canvas.disc(r, rgb(0x1E6FD9));
      // The +1 keeps the dot at least one pixel across when s is small.
      canvas.disc({static_cast<int>(x + s * 0.43), static_cast<int>(y + s * 0.18),
                   static_cast<int>(s * 0.15) + 1, static_cast<int>(s * 0.15) + 1},
                  white);
      canvas.line(x + s * 0.5, y + s * 0.44, x + s * 0.5, y + s * 0.78, s * 0.13, white);
      return;
    case platform::BoxIcon::kWarning:
      canvas.triangle(x + s * 0.5, y + s * 0.04, x + s * 0.97, y + s * 0.92, x + s * 0.03,
                      y + s * 0.92, rgb(0xF2C200));
      canvas.line(x + s * 0.5, y + s * 0.32, x + s * 0.5, y + s * 0.62, s * 0.11, rgb(0x000000));
      canvas.disc({static_cast<int>(x + s * 0.44), static_cast<int>(y + s * 0.71),
                   static_cast<int>(s * 0.12) + 1, static_cast<int>(s * 0.12) + 1},
                  rgb(0x000000));
      return;
    case platform::BoxIcon::kError:
      canvas.disc(r, rgb(0xD52B1E));
      canvas.line(x + s * 0.32, y + s * 0.32, x + s * 0.68, y + s * 0.68, s * 0.11, white);
      canvas.line(x + s * 0.68, y + s * 0.32, x + s * 0.32, y + s * 0.68, s * 0.11, white);
      return;
  }
}

void draw_check_mark(Canvas& canvas, const Rect& r, Colour colour) {
  const double s = std::min(r.w, r.h);
  // At least 1.5 pixels thick, so the mark stays visible in a small square.
  const double t = std::max(1.5, s / 8);
  canvas.line(r.x + s * 0.2, r.y + s * 0.5, r.x + s * 0.42, r.y + s * 0.72, t, colour);
  canvas.line(r.x + s * 0.42, r.y + s * 0.72, r.x + s * 0.8, r.y + s * 0.28, t, colour);
}

void draw_submenu_arrow(Canvas& canvas, const Rect& r, Colour colour) {
  const double s = std::min(r.w, r.h) * 0.5;
  const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
  // The left edge is at cx - s/3 and the tip at cx + s/3, so the triangle is centred across and is
  // s tall.
  canvas.triangle(cx - s / 3, cy - s / 2, cx + s / 2 - s / 6, cy, cx - s / 3, cy + s / 2, colour);
}

void draw_separator(Canvas& canvas, int x, int y, int width, const Theme& theme) {
  canvas.fill({x, y, width, 1}, theme.separator);
  // The white row under the grey one gives the etched look.
  canvas.fill({x, y + 1, width, 1}, rgb(0xFFFFFF));
}

void draw_scroll_bar(Canvas& canvas, const Rect& r, int first, int visible, int total,
                     const Theme& theme) {
  canvas.set(r.intersect(canvas.clip()), theme.scroll_track);
  // With nothing to scroll only the track is drawn; this also keeps total from being used as a
  // zero divisor.
  if (total <= 0 || visible >= total) return;
  // For example, h 200 with 5 of 20 lines visible gives a thumb of 50, and range 15; first = 6
  // puts its top 150 * 6 / 15 = 60 down. It is never shorter than the bar is wide.
  const int thumb_h = std::max(r.w, r.h * visible / total);
  const int range = std::max(1, total - visible);
  const int top = r.y + (r.h - thumb_h) * std::clamp(first, 0, range) / range;
  canvas.set(Rect{r.x + 1, top, r.w - 2, thumb_h}.intersect(canvas.clip()), theme.scroll_thumb);
}

void WrappedLabel::layout(Font& font, int width) {
  // set_text sets width_ to -1, so a new text always gets wrapped again.
  if (width == width_ && font.size() == font_size_) return;
  width_ = width;
  font_size_ = font.size();
  lines_ = wrap_text(text_, width, [&font](char32_t ch) { return font.advance(ch); });
  text_width_ = 0;
  for (const auto& line : lines_) text_width_ = std::max(text_width_, font.measure(line));
  // The old scroll position could lie past the new number of lines.
  first_ = 0;
}

int WrappedLabel::visible_lines(const Font& font, int height) const {
  // At least one line is visible, and a zero line height is guarded against as a divisor.
  return std::max(1, height / std::max(1, font.line_height()));
}

void WrappedLabel::scroll_to(int first, const Font& font, int height) {
  // With 12 lines and 5 visible the last first line is 7, so the last page is full.
  const int last_first = std::max(0, static_cast<int>(lines_.size()) - visible_lines(font, height));
  first_ = std::clamp(first, 0, last_first);
}

void WrappedLabel::draw(Canvas& canvas, Font& font, const Rect& r, const Metrics& m,
                        const Theme& theme) const {
  const bool bar = scrolls(font, r.h);
  // While scrolling, the text gives up the bar's width plus one unit of gap.
  const Rect text_area{r.x, r.y, bar ? r.w - m.scroll_bar() - m.unit : r.w, r.h};
  const Rect old = canvas.set_clip(text_area.intersect(canvas.clip()));
  const int visible = visible_lines(font, r.h);
  int y = r.y;
  for (int i = first_; i < static_cast<int>(lines_.size()) && i < first_ + visible; ++i) {
    draw_text(canvas, font, r.x, y, lines_[static_cast<std::size_t>(i)], theme.text);
    y += font.line_height();
  }
  canvas.set_clip(old);
  if (bar) {
    draw_scroll_bar(canvas, {r.right() - m.scroll_bar(), r.y, m.scroll_bar(), r.h}, first_, visible,
                    static_cast<int>(lines_.size()), theme);
  }
}

}  // namespace mireta::ui
