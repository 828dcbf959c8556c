// Runs of text on one line: measured, drawn with a clip, cut with an
// ellipsis, and labels with a mnemonic ("&E" shows an underlined E, "&&" an
// ampersand).
#pragma once

#include <cstddef>
#include <string_view>

#include "ui/canvas.h"
#include "ui/font.h"

namespace mireta::ui {

inline constexpr char32_t kEllipsis = U'\u2026';

// `text` cut so that it fits in `max_width` pixels, ending with an ellipsis
// when anything was cut (only the ellipsis, or nothing, when even that does
// not fit).
std::u32string fit_with_ellipsis(Font& font, std::u32string_view text, int max_width);

// Draws `text` with the top-left of its line at (x, y), inside the canvas's
// clip. With `max_width` >= 0 a wider run is cut with an ellipsis. Returns
// the width drawn.
int draw_text(Canvas& canvas, Font& font, int x, int y, std::u32string_view text, Colour colour,
              int max_width = -1);

// A line under character `index` of `text` drawn from (x, y).
void underline_char(Canvas& canvas, Font& font, int x, int y, std::u32string_view text,
                    std::size_t index, Colour colour);

struct Mnemonic {
  std::u32string text;       // what is shown: the label without its '&'s
  std::size_t index = npos;  // the underlined character in `text`
  char32_t key = 0;          // its key, upper case for ASCII letters; 0: none
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};
Mnemonic parse_mnemonic(std::u32string_view label);
// Whether `letter` (as DialogInput carries it) is the mnemonic's key.
bool mnemonic_matches(const Mnemonic& m, char32_t letter);

// The label drawn as draw_text does, its mnemonic underlined (unless cut off).
int draw_mnemonic(Canvas& canvas, Font& font, int x, int y, const Mnemonic& label, Colour colour,
                  int max_width = -1);

}  // namespace mireta::ui
