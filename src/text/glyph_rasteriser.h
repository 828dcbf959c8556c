// Draws one character from a listed face into a 1-bit cell with FreeType,
// sized by the cell-height rule, and measures the ink it left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/font_list.h"
#include "text/glyph_cell.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace mireta::text {

// Where the ink of a cell lies: the rightmost inked column and the first
// inked row.
struct InkExtent {
  bool inked = false;
  std::int32_t max_column = 0;
  std::int32_t first_row = 0;
};
InkExtent ink_extent(const GlyphCell& cell);

struct GlyphMetrics {
  std::int32_t advance = 0;
  std::int32_t height = 0;
  bool operator==(const GlyphMetrics&) const = default;
};

// Advance and height of a character: proportional faces by their ink (the
// extent divided by the render factor, 4 when smoothing, plus 4), fixed
// faces half of size X for a one-byte character and size X for a two-byte
// one; never more than size X by size Y.
GlyphMetrics measure_glyph(const InkExtent& ink, std::int32_t cell_side, std::uint8_t pitch_class,
                           std::int32_t size_x, std::int32_t size_y, std::int32_t smoothing,
                           bool double_byte);

class GlyphRasteriser {
 public:
  GlyphRasteriser();
  ~GlyphRasteriser();
  GlyphRasteriser(const GlyphRasteriser&) = delete;
  GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;

  // Clears `cell` to cell_side(size_x) of paper and draws code point `ch`
  // of entry `face` with its top-left at the cell's, at a cell height of
  // size X (four times that when smoothing is 1). A character the face lacks
  // comes from the first Japanese face that has it, or stays empty; so does
  // code point 0. False when the face cannot be opened or sized.
  bool render(const FontList& list, std::size_t face, char32_t ch, std::int32_t size_x, bool bold,
              std::int32_t smoothing, GlyphCell& cell);
  // The pen advance the face gives the character of the last render, in
  // cell pixels; 0 when nothing was drawn.
  std::int32_t last_advance() const { return last_advance_; }

 private:
  struct OpenFace;
  OpenFace* open(const FontFile& file);
  bool set_height(OpenFace& face, std::int32_t height);
  void draw(OpenFace& face, std::uint32_t glyph_index, bool embolden, GlyphCell& cell);

  FT_LibraryRec_* library_ = nullptr;
  std::vector<std::unique_ptr<OpenFace>> faces_;
  std::int32_t last_advance_ = 0;
};

}  // namespace mireta::text
