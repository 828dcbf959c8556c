/*
 * Every slot starts on one default face. rasterise_glyph renders through the glyph cache and sets
 * cell_ and coverage_, which draw_glyph then copies into a layer. The cache key holds the face,
 * the clamped horizontal size, the bold and smoothing flags and the code point, so a repeat of the
 * same character costs only a lookup.
 */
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
  // Only the value 1 counts as bold or smoothing. size_y is left out of the key and is used only
  // by measure_glyph.
  const GlyphKey key{slot.face, clamp_glyph_size(size_x), bold == 1, smoothing == 1,
                     chars_.first_code_point(text)};
  const CachedGlyph* glyph = slot.face < list_.size() ? cache_.find(key) : nullptr;
  if (glyph == nullptr) {
    CachedGlyph rendered;
    // The count goes up before rendering, so a failed render still counts.
    ++rendered_count_;
    if (!rasteriser_.render(list_, slot.face, key.code_point, size_x, key.bold, smoothing,
                            rendered.cell)) {
      messages_.show_message(msg::kFontUnavailable, true);
      // After a failure cell_ points at the empty no_cell_, so draw_glyph's side check copies
      // nothing and the reset metrics are returned.
      cell_ = &no_cell_;
      coverage_ = nullptr;
      slot.last = {};
      return slot.last;
    }
    rendered.ink = ink_extent(rendered.cell);
    if (key.smoothing) rendered.coverage = block_coverage(rendered.cell, key.size_x);
    glyph = &cache_.insert(key, std::move(rendered));
  }
  cell_ = &glyph->cell;
  coverage_ = &glyph->coverage;
  const bool double_byte = !text.empty() && sjis::char_length(text, 0) == 2;
  slot.last = measure_glyph(glyph->ink, glyph->cell.side, list_[slot.face].pitch_class, size_x,
                            size_y, smoothing, double_byte);
  return slot.last;
}

std::int32_t Fonts::draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                               std::int32_t edge, std::int64_t x, std::int64_t y,
                               image::PixelImage& layer) {
  const GlyphMetrics metrics =
      rasterise_glyph(text, style.size_x, style.size_y, bold, style.smoothing);
  if (cell_->side > 0) copy_glyph_with_edge(*cell_, style, edge, x, y, layer, coverage_);
  return metrics.advance;
}

std::int32_t Fonts::draw_glyph(std::string_view text, const GlyphStyle& style, std::int32_t bold,
                               std::int32_t edge, std::int64_t x, std::int64_t y,
                               image::ObjectNode& node) {
  const GlyphMetrics metrics =
      rasterise_glyph(text, style.size_x, style.size_y, bold, style.smoothing);
  // Without a layer the character is still measured and its advance returned. The node is marked
  // only when the copy reports more than 0.
  if (node.layer != nullptr && cell_->side > 0 &&
      copy_glyph_with_edge(*cell_, style, edge, x, y, node.layer->image, coverage_) > 0) {
    image::mark_dirty(node);
  }
  return metrics.advance;
}

}  // namespace mireta::text
