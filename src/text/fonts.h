// The engine's fonts: the installed faces, the eight font slots with their
// drawing attributes, and the glyph primitive that rasterises one character
// with the current slot's face, measures it, and copies it into a layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/object_node.h"
#include "image/pixel_image.h"
#include "text/cp932_chars.h"
#include "text/face_choice.h"
#include "text/font_list.h"
#include "text/glyph_cache.h"
#include "text/glyph_cell.h"
#include "text/glyph_copy.h"
#include "text/glyph_rasteriser.h"

namespace mireta {
class Messages;
}

namespace mireta::text {

inline constexpr std::size_t kFontSlotCount = 8;

struct FontSlot {
  std::size_t face = 0;  // index into the font list
  GlyphStyle style;      // sizes, colours, gradient, rotation, smoothing, compose
  std::int32_t bold = 0;
  GlyphMetrics last;  // the last character measured
};

class Fonts {
 public:
  // Every slot gets the default attributes and the default face.
  Fonts(FontList list, std::vector<FaceSubstitution> substitutions, Messages& messages);

  const FontList& list() const { return list_; }
  const std::vector<FaceSubstitution>& substitutions() const { return substitutions_; }
  FontSlot& slot(std::size_t number) { return slots_[number]; }
  const FontSlot& slot(std::size_t number) const { return slots_[number]; }
  std::size_t current_slot() const { return current_; }
  void set_current_slot(std::size_t number) { current_ = number < kFontSlotCount ? number : 0; }

  // Renders the first character of `text` (CP932) with the current slot's
  // face into the cell and measures it. 0 x 0, with message 102040, when
  // there is no usable face.
  GlyphMetrics rasterise_glyph(std::string_view text, std::int32_t size_x, std::int32_t size_y,
                               std::int32_t bold, std::int32_t smoothing);

  // rasterise_glyph, then copies the character at (x, y) with `style` and
  // `edge` (0 the character, 1-10 an outline, 11 and above a shadow; see
  // edge_positions). The measured advance.
  std::int32_t draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                          std::int32_t edge, std::int64_t x, std::int64_t y,
                          image::PixelImage& layer);
  // The same into a node's layer, which is marked changed when drawn into.
  std::int32_t draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                          std::int32_t edge, std::int64_t x, std::int64_t y,
                          image::ObjectNode& node);

  // The last rasterised character (an empty cell after a failure).
  const GlyphCell& cell() const { return *cell_; }
  // How many characters went through FreeType; the rest came from the cache.
  std::size_t rendered_count() const { return rendered_count_; }

 private:
  FontList list_;
  std::vector<FaceSubstitution> substitutions_;
  Messages& messages_;
  Cp932Chars chars_;
  GlyphRasteriser rasteriser_;
  GlyphCache cache_;
  const GlyphCell no_cell_;
  const GlyphCell* cell_ = &no_cell_;
  const BlockCoverage* coverage_ = nullptr;  // of cell_; nullptr with no_cell_
  std::size_t rendered_count_ = 0;
  std::array<FontSlot, kFontSlotCount> slots_{};
  std::size_t current_ = 0;
};

}  // namespace mireta::text
