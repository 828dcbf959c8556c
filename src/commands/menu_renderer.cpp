/*
 * Draws menus onto a ui::Canvas from layouts computed by the tracker code. menu_metrics turns a
 * font into row and column sizes plus a width-measuring callback. draw_menus paints every open
 * pop-up of a MenuTracker in opening order, and draw_menu_strip paints the menu bar along the
 * canvas top from a MenuStrip. Labels are CP932 and are converted to UTF-32 before they are
 * measured or drawn. MenuLook keeps one font and its metrics per picture height and rebuilds both
 * only when the height changes, so font() matches the last metrics() call.
 */
#include "commands/menu_renderer.h"

#include <algorithm>

#include "platform/encoding.h"
#include "text/font_list.h"
#include "ui/text_run.h"
#include "ui/utf8.h"

namespace mireta::commands {
namespace {

// Converts CP932 label bytes to UTF-8 and then decodes them to UTF-32, the form the font measures
// and draws.
std::u32string wide(std::string_view cp932) {
  return ui::decode_utf8(platform::cp932_to_utf8(cp932));
}

// Draws a two-stroke tick centred in the check column, with s a quarter of the column: for a
// column of 18, s is 4.5 and the tick spans 3s, or 13.5 px, around x = row.x + 9.
void draw_check(ui::Canvas& c, const MenuBox& row, std::int32_t column, ui::Colour colour) {
  const double s = column / 4.0;
  const double x = row.x + column / 2.0, y = row.y + row.h / 2.0;
  c.line(x - 1.5 * s, y, x - 0.5 * s, y + s, 1.5, colour);
  c.line(x - 0.5 * s, y + s, x + 1.5 * s, y - s, 1.5, colour);
}

// Draws a right-pointing triangle centred in the arrow column at the row's right end, with s a
// fifth of the column: for a column of 16 the triangle is 3.2 px wide and 6.4 px tall.
void draw_arrow(ui::Canvas& c, const MenuBox& row, std::int32_t column, ui::Colour colour) {
  const double s = column / 5.0;
  const double x = row.x + row.w - column / 2.0, y = row.y + row.h / 2.0;
  c.triangle(x - s / 2, y - s, x - s / 2, y + s, x + s / 2, y, colour);
}

}  // namespace

// Derives every size from ui::Metrics' unit for this font size, so rows keep room around the line
// height. text_width captures font by reference, so the font must outlive these metrics and any
// MenuTracker holding a copy of them.
MenuMetrics menu_metrics(ui::Font& font) {
  const ui::Metrics m = ui::Metrics::for_font_size(font.size());
  MenuMetrics out;
  out.row_height = font.line_height() + 2 * m.unit;
  out.separator_height = 2 * m.unit + 1;
  out.check_column = font.size() + 2 * m.unit;
  out.arrow_column = font.size() + m.unit;
  out.accelerator_gap = 4 * m.unit;
  out.border = m.border();
  // Measures the label as draw_mnemonic shows it: parse_mnemonic strips the '&' marks before
  // measuring.
  out.text_width = [&font](std::string_view label) {
    return font.measure(ui::parse_mnemonic(wide(label)).text);
  };
  return out;
}

void draw_menus(ui::Canvas& canvas, ui::Font& font, const MenuTracker& tracker,
                const ui::Theme& theme) {
  const MenuMetrics& mm = tracker.metrics();
  // Paints menus in the order they were opened, so each submenu covers its parent where the two
  // overlap.
  for (const OpenMenu& open : tracker.open()) {
    const ui::Rect box{open.box.x, open.box.y, open.box.w, open.box.h};
    canvas.fill(box, theme.face);
    canvas.frame(box, theme.border, mm.border);
    const Menu& menu = tracker.set().menus[static_cast<std::size_t>(open.menu)];
    // Stops at the shorter of the laid-out rows and the menu's entries, so a row count and entry
    // count that disagree cannot index past either.
    for (std::size_t r = 0; r < open.rows.size() && r < menu.entries.size(); ++r) {
      const MenuEntry& e = menu.entries[r];
      const MenuBox& row = open.rows[r];
      if (e.separator) {
        // Draws a separator as a one-pixel line through the row's middle, inset by half the check
        // column on each side.
        canvas.fill({row.x + mm.check_column / 2, row.y + row.h / 2, row.w - mm.check_column, 1},
                    theme.separator);
        continue;
      }
      const bool hot = static_cast<int>(r) == open.highlighted;
      if (hot) canvas.fill({row.x, row.y, row.w, row.h}, theme.highlight);
      // Grey takes precedence over highlight; selectable admits grey rows, so a highlighted grey
      // row still draws dim text.
      const ui::Colour colour = e.grey ? theme.dim_text : hot ? theme.highlight_text : theme.text;
      const int text_y = row.y + (row.h - font.line_height()) / 2;
      if (e.checked) draw_check(canvas, row, mm.check_column, colour);
      if (e.submenu >= 0) draw_arrow(canvas, row, mm.arrow_column, colour);
      const MenuLabel label = split_menu_label(e.text);
      const std::u32string accel = wide(label.accelerator);
      const int accel_w = accel.empty() ? 0 : font.measure(accel);
      const int left = row.x + mm.check_column;
      const int right = row.x + row.w - mm.arrow_column;
      // Leaves the label the space between the check and arrow columns, minus the accelerator and
      // its gap when there is one. A negative result is clamped to 0 below.
      const int room = right - left - (accel_w > 0 ? accel_w + mm.accelerator_gap : 0);
      // Clips text to this menu's box within the canvas so long labels stay inside it. The
      // previous clip is restored after every row.
      const ui::Rect old = canvas.set_clip(box.intersect(canvas.bounds()));
      ui::draw_mnemonic(canvas, font, left, text_y, ui::parse_mnemonic(wide(label.text)), colour,
                        std::max(0, room));
      if (accel_w > 0) ui::draw_text(canvas, font, right - accel_w, text_y, accel, colour);
      canvas.set_clip(old);
    }
  }
}

void draw_menu_strip(ui::Canvas& canvas, ui::Font* font, const Menu& bar, const MenuStrip& strip,
                     int hot, const ui::Theme& theme) {
  const int w = canvas.width();
  canvas.fill({0, 0, w, strip.height}, theme.face);
  canvas.fill({0, strip.height - 1, w, 1}, theme.separator);
  for (std::size_t i = 0; i < strip.items.size() && i < bar.entries.size(); ++i) {
    const MenuEntry& e = bar.entries[i];
    const MenuBox& box = strip.items[i];
    const bool lit = static_cast<int>(i) == hot && !e.grey && !e.separator;
    if (lit) canvas.fill({box.x, box.y, box.w, box.h - 1}, theme.highlight);
    if (font == nullptr || e.separator) continue;
    const ui::Colour colour = e.grey ? theme.dim_text : lit ? theme.highlight_text : theme.text;
    const ui::Rect old =
        canvas.set_clip(ui::Rect{box.x, box.y, box.w, box.h}.intersect(canvas.bounds()));
    const int text_y = box.y + (box.h - font->line_height()) / 2;
    // Centres the label in its box: a box 40 wide and a label 24 wide give a pad of 8. A label
    // wider than the box gives a negative pad, clamped to 0, so the text starts at the box edge
    // and is cut at box.w.
    const int pad =
        (box.w - font->measure(ui::parse_mnemonic(wide(split_menu_label(e.text).text)).text)) / 2;
    ui::draw_mnemonic(canvas, *font, box.x + std::max(0, pad), text_y,
                      ui::parse_mnemonic(wide(split_menu_label(e.text).text)), colour, box.w);
    canvas.set_clip(old);
  }
}

namespace {
// Sets the font size to the picture height divided by 30, with a minimum of 12: a 480-pixel
// picture gets 16, and a 240-pixel one gets 12 instead of 8.
constexpr int kMenuFontDivisor = 30;  // the font's share of the picture's height
constexpr int kMenuFontMin = 12;
constexpr int kFallbackCharWidth = 8;
}  // namespace

// Returns the cached metrics while the height is unchanged; height_ starts at -1, so the first
// call always builds. A new height drops the old font first, so font() is null whenever no face is
// loaded.
const MenuMetrics& MenuLook::metrics(int height) {
  if (height == height_) return metrics_;
  height_ = height;
  font_.reset();
  if (fonts_ != nullptr && fonts_->size() > 0)
    font_.emplace(*fonts_, ui::choose_ui_face(*fonts_),
                  std::max(kMenuFontMin, height / kMenuFontDivisor));
  if (font_) {
    metrics_ = menu_metrics(*font_);
  } else {
    metrics_ = MenuMetrics{};
    // Without a font, widths count 8 pixels per byte of the CP932 label, '&' marks and the second
    // bytes of double-byte characters included.
    metrics_.text_width = [](std::string_view t) {
      return static_cast<std::int32_t>(kFallbackCharWidth * t.size());
    };
  }
  return metrics_;
}

}  // namespace mireta::commands
