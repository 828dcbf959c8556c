/*
 * Rasterises each character on first use through the text rasteriser and reduces the four-times
 * cell to a size-by-size alpha map. It works out an advance and caches the result per character,
 * so measuring and drawing reuse it. choose_ui_face looks for two face names before falling back
 * to the list's default.
 */
#include "ui/font.h"

#include <algorithm>

#include "platform/encoding.h"
#include "text/face_choice.h"
#include "text/glyph_copy.h"

namespace mireta::ui {
namespace {

constexpr int kRenderFactor = 4;  // the cell is drawn at four times the size

bool is_control(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

}  // namespace

std::size_t choose_ui_face(const text::FontList& list) {
  const auto substitutions = text::default_face_substitutions();
  for (const char* name : {"ＭＳ Ｐゴシック", "メイリオ"}) {
    // Each name is converted to CP932 before lookup, with the same substitution table for both
    // tries.
    const std::string cp932 = platform::utf8_to_cp932_lossy(name);
    if (auto face = text::find_face(list, cp932, substitutions)) return *face;
  }
  return text::choose_default_face(list, substitutions);
}

Font::Font(const text::FontList& list, std::size_t face, int pixel_size)
    : list_(list), face_(face), size_(std::clamp(pixel_size, kMinSize, kMaxSize)) {}

const Font::Glyph& Font::glyph(char32_t ch) {
  // A tab is measured and drawn exactly like a space.
  if (ch == U'\t') ch = U' ';
  auto found = glyphs_.find(ch);
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  // Control characters and failed renders are cached as an empty glyph (advance 0, no ink), so
  // they are not rendered again.
  if (!is_control(ch) && rasteriser_.render(list_, face_, ch, size_, false, 1, cell_)) {
    const text::BlockCoverage coverage = text::block_coverage(cell_, size_);
    const std::size_t side = static_cast<std::size_t>(size_);
    g.alpha.assign(side * side, 0);
    for (std::size_t row = 0; row < side; ++row) {
      // Takes every fourth row of the coverage, and rows the cell lacks stay transparent.
      const std::size_t source = row * kRenderFactor;
      if (source >= cell_.rows()) break;
      const std::uint8_t* from = coverage.alphas.data() + source * side;
      std::copy(from, from + side, g.alpha.begin() + static_cast<std::ptrdiff_t>(row * side));
    }
    g.inked = std::any_of(g.alpha.begin(), g.alpha.end(), [](std::uint8_t a) { return a != 0; });
    // Rounds the four-times advance to the nearest pixel: 37 gives (37+2)/4 = 9.
    g.advance = (rasteriser_.last_advance() + kRenderFactor / 2) / kRenderFactor;
    if (g.advance <= 0) {
      // No advance known (the character comes from nowhere): the ink's
      // width, or half the size.
      const text::InkExtent ink = text::ink_extent(cell_);
      // From the ink, an ink edge at column 40 gives 40/4+2 = 12. Without ink it is half the size.
      g.advance = ink.inked ? ink.max_column / kRenderFactor + 2 : size_ / 2;
    }
    g.advance = std::min(g.advance, 2 * size_);
  }
  return glyphs_.emplace(ch, std::move(g)).first->second;
}

int Font::advance(char32_t ch) {
  return glyph(ch).advance;
}

int Font::measure(std::u32string_view text) {
  int width = 0;
  for (char32_t ch : text) width += advance(ch);
  return width;
}

bool Font::has_ink(char32_t ch) {
  return glyph(ch).inked;
}

int Font::draw(Canvas& canvas, int x, int y, char32_t ch, Colour colour) {
  const Glyph& g = glyph(ch);
  // An uninked glyph, such as a space, still moves the pen.
  if (!g.inked) return g.advance;
  const Rect box = Rect{x, y, size_, size_}.intersect(canvas.clip());
  for (int py = box.y; py < box.bottom(); ++py) {
    const std::uint8_t* row =
        g.alpha.data() + static_cast<std::size_t>(py - y) * static_cast<std::size_t>(size_);
    for (int px = box.x; px < box.right(); ++px) {
      const std::uint8_t a = row[px - x];
      if (a != 0) canvas.blend(px, py, colour, a);
    }
  }
  return g.advance;
}

}  // namespace mireta::ui
