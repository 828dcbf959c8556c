// A face of the font list at one pixel size, for the widget kit: characters
// rasterised by the text floor at four times the size, smoothed to alpha,
// measured by the face's own advances, and kept for reuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/font_list.h"
#include "text/glyph_cell.h"
#include "text/glyph_rasteriser.h"
#include "ui/canvas.h"

namespace mireta::ui {

// The face the engine's own boxes and menus use: the proportional Windows
// Gothic (or what stands in for it), else the games' default face.
std::size_t choose_ui_face(const text::FontList& list);

class Font {
 public:
  static constexpr int kMinSize = 6;
  static constexpr int kMaxSize = text::kMaxGlyphSize;

  // Entry `face` of `list`, which must outlive the font; the size is kept to
  // kMinSize-kMaxSize pixels (the height of a line's characters).
  Font(const text::FontList& list, std::size_t face, int pixel_size);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int size() const { return size_; }
  // Distance between the tops of two lines.
  int line_height() const { return size_ + (size_ + 3) / 4; }
  // How far the pen moves after `ch`; control characters take no room, a
  // tab as much as a space.
  int advance(char32_t ch);
  int measure(std::u32string_view text);
  // Paints `ch` with the top-left of its line box at (x, y); the advance.
  int draw(Canvas& canvas, int x, int y, char32_t ch, Colour colour);
  // Whether the face (or a Japanese face standing in) drew anything for `ch`.
  bool has_ink(char32_t ch);

 private:
  struct Glyph {
    int advance = 0;
    bool inked = false;
    std::vector<std::uint8_t> alpha;  // size x size, row by row
  };
  const Glyph& glyph(char32_t ch);

  const text::FontList& list_;
  std::size_t face_;
  int size_;
  text::GlyphRasteriser rasteriser_;
  text::GlyphCell cell_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace mireta::ui
