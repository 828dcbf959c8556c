// Open pop-up menus drawn with the widget kit over the window's picture:
// rows with check marks, submenu arrows, grey items, separators, "&" marks
// underlined and accelerators right-aligned; labels too long are cut with
// an ellipsis.
#pragma once

#include <cstdint>

#include "commands/menu_tracker.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/theme.h"

namespace mireta::commands {

// Row sizes that follow the font, and widths measured with it.
MenuMetrics menu_metrics(ui::Font& font);

void draw_menus(ui::Canvas& canvas, ui::Font& font, const MenuTracker& tracker,
                const ui::Theme& theme = {});

}  // namespace mireta::commands
