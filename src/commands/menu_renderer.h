// Open pop-up menus drawn with the widget kit over the window's picture:
// rows with check marks, submenu arrows, grey items, separators, "&" marks
// underlined and accelerators right-aligned; labels too long are cut with
// an ellipsis.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "commands/menu_tracker.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/theme.h"

namespace mireta::image {
struct PixelImage;
}
namespace mireta::text {
class FontList;
}

namespace mireta::commands {

// Row sizes that follow the font, and widths measured with it.
MenuMetrics menu_metrics(ui::Font& font);

void draw_menus(ui::Canvas& canvas, ui::Font& font, const MenuTracker& tracker,
                const ui::Theme& theme = {});

// The menu bar's strip over the top rows of a picture, drawn with the
// fallback widths and no text when no font loads.
void draw_menu_strip(ui::Canvas& canvas, ui::Font* font, const Menu& bar, const MenuStrip& strip,
                     int hot, const ui::Theme& theme = {});

// The face and sizes of the menus for pictures of one height, made again
// when the height changes: the font grows with the picture so that menus
// keep their share of it at any window scale.
class MenuLook {
 public:
  explicit MenuLook(const text::FontList* fonts) : fonts_(fonts) {}
  // Sizes for a picture `height` pixels high.
  const MenuMetrics& metrics(int height);
  // The font of the last metrics(); null without one.
  ui::Font* font() { return font_ ? &*font_ : nullptr; }

 private:
  const text::FontList* fonts_;
  int height_ = -1;
  std::optional<ui::Font> font_;
  MenuMetrics metrics_;
};

}  // namespace mireta::commands
