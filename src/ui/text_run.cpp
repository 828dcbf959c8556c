/*
 * Fits, draws and underlines one-line text runs through Font and Canvas, and turns '&'-marked
 * labels into a Mnemonic. draw_text measures the run first and calls fit_with_ellipsis only when a
 * max width is given and exceeded. draw_mnemonic tests that same condition, so it underlines only
 * an uncut label, since a cut text may no longer hold the character at `index`. mnemonic_matches
 * compares against the key parse_mnemonic stored, with both sides upper-cased by upper_ascii.
 */
#include "ui/text_run.h"

#include <algorithm>

namespace mireta::ui {
namespace {

char32_t upper_ascii(char32_t ch) {
  return ch >= U'a' && ch <= U'z' ? ch - U'a' + U'A' : ch;
}

}  // namespace

std::u32string fit_with_ellipsis(Font& font, std::u32string_view text, int max_width) {
  if (font.measure(text) <= max_width) return std::u32string(text);
  // Room is what remains for characters once the ellipsis is reserved. For example, max 50 and an
  // ellipsis of 10 give room 40; with advances of 15, two characters fit (30) and a third would
  // reach 45, so the result is two characters and the ellipsis.
  const int room = max_width - font.advance(kEllipsis);
  if (room < 0) return {};
  std::u32string out;
  int width = 0;
  for (char32_t ch : text) {
    const int a = font.advance(ch);
    // The loop stops at the first character that does not fit, so the result is always a prefix of
    // `text`.
    if (width + a > room) break;
    out.push_back(ch);
    width += a;
  }
  out.push_back(kEllipsis);
  return out;
}

int draw_text(Canvas& canvas, Font& font, int x, int y, std::u32string_view text, Colour colour,
              int max_width) {
  // Declared outside the if because `text` is left viewing it for the drawing loop below.
  std::u32string cut;
  if (max_width >= 0 && font.measure(text) > max_width) {
    cut = fit_with_ellipsis(font, text, max_width);
    text = cut;
  }
  int pen = x;
  for (char32_t ch : text) pen += font.draw(canvas, pen, y, ch, colour);
  // font.draw returns each character's advance, so pen - x is the width actually drawn.
  return pen - x;
}

void underline_char(Canvas& canvas, Font& font, int x, int y, std::u32string_view text,
                    std::size_t index, Colour colour) {
  if (index >= text.size()) return;
  const int left = x + font.measure(text.substr(0, index));
  // At size 28 the line is 2 pixels thick and sits 2 pixels above y + 28; at size 10 both are 1.
  const int thickness = std::max(1, font.size() / 14);
  const int base = y + font.size() - std::max(1, font.size() / 10);
  canvas.fill({left, base, font.advance(text[index]), thickness}, colour);
}

Mnemonic parse_mnemonic(std::u32string_view label) {
  Mnemonic m;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != U'&') {
      m.text.push_back(label[i]);
      continue;
    }
    if (i + 1 >= label.size()) break;  // a lone '&' at the end shows nothing
    ++i;
    // Only the first "&x" sets the key and index; "&&" and any later marks just add their
    // character.
    if (label[i] != U'&' && m.key == 0) {
      m.index = m.text.size();
      m.key = upper_ascii(label[i]);
    }
    m.text.push_back(label[i]);
  }
  return m;
}

bool mnemonic_matches(const Mnemonic& m, char32_t letter) {
  return m.key != 0 && upper_ascii(letter) == m.key;
}

int draw_mnemonic(Canvas& canvas, Font& font, int x, int y, const Mnemonic& label, Colour colour,
                  int max_width) {
  const bool cut = max_width >= 0 && font.measure(label.text) > max_width;
  const int width = draw_text(canvas, font, x, y, label.text, colour, max_width);
  if (!cut) underline_char(canvas, font, x, y, label.text, label.index, colour);
  return width;
}

}  // namespace mireta::ui
