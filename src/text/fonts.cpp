#include "text/fonts.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"
#include "image/layer.h"

namespace mireta::text {

Fonts::Fonts(FontList list, std::vector<FaceSubstitution> substitutions, Messages& messages)
    : list_(std::move(list)), substitutions_(std::move(substitutions)), messages_(messages) {
  const std::size_t face = choose_default_face(list_, substitutions_);
  for (FontSlot& slot : slots_) slot.face = face;
}

GlyphMetrics Fonts::rasterise_glyph(std::string_view text, std::int32_t size_x, std::int32_t size_y,
                                    std::int32_t bold, std::int32_t smoothing) {
  FontSlot& slot = slots_[current_];
  if (!rasteriser_.render(list_, slot.face, chars_.first_code_point(text), size_x, bold == 1,
                          smoothing, cell_)) {
    messages_.show_message(msg::kFontUnavailable, true);
    cell_.clear(0);
    slot.last = {};
    return slot.last;
  }
  const bool double_byte = !text.empty() && sjis::char_length(text, 0) == 2;
  slot.last = measure_glyph(ink_extent(cell_), cell_.side, list_[slot.face].pitch_class, size_x,
                            size_y, smoothing, double_byte);
  return slot.last;
}

std::int32_t Fonts::draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                               std::int32_t edge, std::int64_t x, std::int64_t y,
                               image::PixelImage& layer) {
  const GlyphMetrics metrics =
      rasterise_glyph(text, style.size_x, style.size_y, bold, style.smoothing);
  if (cell_.side > 0) copy_glyph_with_edge(cell_, style, edge, x, y, layer);
  return metrics.advance;
}

std::int32_t Fonts::draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                               std::int32_t edge, std::int64_t x, std::int64_t y,
                               image::ObjectNode& node) {
  const GlyphMetrics metrics =
      rasterise_glyph(text, style.size_x, style.size_y, bold, style.smoothing);
  if (node.layer != nullptr && cell_.side > 0 &&
      copy_glyph_with_edge(cell_, style, edge, x, y, node.layer->image) > 0) {
    image::mark_dirty(node);
  }
  return metrics.advance;
}

}  // namespace mireta::text
