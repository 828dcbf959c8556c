// The message display's drawer: each character through draw_glyph, without
// edge, in the current slot's face.
#pragma once

#include "text/fonts.h"
#include "text/message_text.h"

namespace mireta::text {

class FontGlyphDrawer final : public GlyphDrawer {
 public:
  explicit FontGlyphDrawer(Fonts& fonts) : fonts_(fonts) {}
  std::int32_t draw(std::string_view character, const GlyphStyle& style, std::int32_t bold,
                    std::int64_t x, std::int64_t y, image::PixelImage& layer) override {
    return fonts_.draw_glyph(character, style, bold, 0, x, y, layer);
  }

 private:
  Fonts& fonts_;
};

}  // namespace mireta::text
