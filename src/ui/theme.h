// The colours of the kit's widgets and the sizes that follow the font.
#pragma once

#include <algorithm>

#include "ui/canvas.h"

namespace mireta::ui {

struct Theme {
  Colour face = rgb(0xF0F0F0);  // box and button background
  Colour text = rgb(0x000000);
  Colour dim_text = rgb(0x6D6D6D);  // disabled items, composition
  Colour border = rgb(0x5A5A5A);    // the box's outer line
  Colour caption = rgb(0x2B4F81);   // the caption band
  Colour caption_text = rgb(0xFFFFFF);
  Colour button = rgb(0xE1E1E1);
  Colour button_hot = rgb(0xE5F1FB);  // under the mouse
  Colour button_pressed = rgb(0xCCE4F7);
  Colour button_border = rgb(0xADADAD);
  Colour default_border = rgb(0x0078D7);  // the button Enter presses
  Colour focus = rgb(0x000000);           // the dotted focus ring
  Colour field = rgb(0xFFFFFF);           // edit field background
  Colour field_border = rgb(0x7A7A7A);
  Colour caret = rgb(0x000000);
  Colour scroll_track = rgb(0xE6E6E6);
  Colour scroll_thumb = rgb(0xA6A6A6);
  Colour highlight = rgb(0x0078D7);  // a chosen menu item
  Colour highlight_text = rgb(0xFFFFFF);
  Colour separator = rgb(0xB4B4B4);
};

// Spacing in pixels for a font size, so that a box scales as one.
struct Metrics {
  int unit = 4;  // a quarter of the font size, at least 2

  static Metrics for_font_size(int size) { return Metrics{std::max(2, (size + 2) / 4)}; }
  int border() const { return std::max(1, unit / 3); }
  int padding() const { return 3 * unit; }       // inside the box's edges
  int gap() const { return 2 * unit; }           // between parts
  int button_pad_x() const { return 3 * unit; }  // label to button edge
  int button_pad_y() const { return unit + unit / 2; }
  int min_button_width() const { return 19 * unit; }
  int scroll_bar() const { return 3 * unit; }
};

}  // namespace mireta::ui
