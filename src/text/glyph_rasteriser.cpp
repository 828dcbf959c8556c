/*
 * Renders one character with FreeType into a 1-bit GlyphCell and measures it. render clears the
 * cell and opens the entry's file through open, which keeps every file it tries, failures
 * included, for the object's lifetime. set_height scales the face so its cell height matches the
 * requested pixels and fixes the baseline, and a missing character is sought in Japanese-script
 * entries. draw loads, optionally emboldens and renders the glyph in monochrome, inking the cell
 * at that baseline. ink_extent and measure_glyph turn the finished cell into advance and height.
 */
#include "text/glyph_rasteriser.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace mireta::text {

struct GlyphRasteriser::OpenFace {
  FontFile file;
  FT_Face face = nullptr;  // nullptr: the file could not be opened
  // -1 marks a face not sized yet, so set_height's early return never skips the first sizing.
  std::int32_t height = -1;
  std::int32_t baseline = 0;
};

InkExtent ink_extent(const GlyphCell& cell) {
  InkExtent ink;
  const std::size_t row_bytes = cell.row_bytes();
  for (std::size_t r = 0; r < cell.rows(); ++r) {
    const std::uint8_t* row = cell.bits.data() + r * row_bytes;
    // Bytes are scanned from the right; the first non-paper byte holds the row's rightmost ink, so
    // the loop breaks after it.
    for (std::size_t b = row_bytes; b-- > 0;) {
      if (row[b] == 0xFF) continue;
      std::int32_t bit = 7;
      while ((row[b] & (0x80u >> bit)) != 0) --bit;
      const std::int32_t column = static_cast<std::int32_t>(b * 8) + bit;
      // first_row is set once, at the topmost inked row; max_column keeps the widest row.
      if (!ink.inked) ink.first_row = static_cast<std::int32_t>(r);
      ink.inked = true;
      ink.max_column = std::max(ink.max_column, column);
      break;
    }
  }
  return ink;
}

GlyphMetrics measure_glyph(const InkExtent& ink, std::int32_t cell_side, std::uint8_t pitch_class,
                           std::int32_t size_x, std::int32_t size_y, std::int32_t smoothing,
                           bool double_byte) {
  const std::int32_t sx = clamp_glyph_size(size_x);
  const std::int32_t sy = clamp_glyph_size(size_y);
  if (pitch_class == kFixedPitch) return {double_byte ? sx : sx / 2, sy};
  // Any other pitch class measures at most 4 by 4.
  if (pitch_class != kProportionalPitch) return {std::min(sx, 4), std::min(sy, 4)};
  const std::int32_t factor = smoothing == 1 ? 4 : 1;
  const std::int32_t max_column = ink.inked ? ink.max_column : 0;
  // Example, size X and Y 20 smoothed, side 128, max column 43, first row 40: advance min(20, 43 /
  // 4 + 4) = 14, height min(20, 88 / 4 + 4) = 20. With no ink the height part comes to 4.
  const std::int32_t first_row = ink.inked ? ink.first_row : cell_side;
  return {std::min(sx, max_column / factor + 4),
          std::min(sy, (cell_side - first_row) / factor + 4)};
}

GlyphRasteriser::GlyphRasteriser() {
  FT_Library library = nullptr;
  // A failed init leaves library_ null, and every open then fails.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

GlyphRasteriser::~GlyphRasteriser() {
  for (const auto& face : faces_) {
    // faces_ also keeps failed opens with a null face; only real faces are released.
    if (face->face != nullptr) FT_Done_Face(face->face);
  }
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

GlyphRasteriser::OpenFace* GlyphRasteriser::open(const FontFile& file) {
  for (const auto& face : faces_) {
    // A file tried before returns its stored result, so a failing file is not retried.
    if (face->file == file) return face->face != nullptr ? face.get() : nullptr;
  }
  auto opened = std::make_unique<OpenFace>();
  opened->file = file;
  FT_Face face = nullptr;
  if (library_ != nullptr && FT_New_Face(library_, file.path.c_str(), file.index, &face) == 0) {
    // Bitmap-only faces are refused, as the height rule needs scalable sizing.
    if (FT_IS_SCALABLE(face)) {
      opened->face = face;
    } else {
      FT_Done_Face(face);
    }
  }
  faces_.push_back(std::move(opened));
  return faces_.back()->face != nullptr ? faces_.back().get() : nullptr;
}

// The requested height is the cell height, ascent plus descent, taken from
// the OS/2 Windows metrics (the horizontal header when a face has none).
bool GlyphRasteriser::set_height(OpenFace& open_face, std::int32_t height) {
  if (open_face.height == height) return true;
  FT_Face face = open_face.face;
  std::int64_t ascent = face->ascender;
  std::int64_t descent = -face->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // version 0xFFFF, as FreeType marks an absent OS/2 table, and a zero Windows sum both fall back
  // to the header's ascender and descender.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  const std::int64_t cell_units = ascent + descent;
  if (face->units_per_EM == 0 || cell_units <= 0) return false;
  const FT_F26Dot6 em =
      static_cast<FT_F26Dot6>(std::int64_t{height} * 64 * face->units_per_EM / cell_units);
  if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em, 1), 72, 72) != 0) return false;
  open_face.height = height;
  // Baseline is height x ascent / cell units, rounded to nearest: with the numbers above, 63.3
  // becomes 63.
  open_face.baseline = static_cast<std::int32_t>((std::int64_t{height} * ascent * 2 + cell_units) /
                                                 (2 * cell_units));
  return true;
}

void GlyphRasteriser::draw(OpenFace& open_face, std::uint32_t glyph_index, bool embolden,
                           GlyphCell& cell) {
  FT_Face face = open_face.face;
  // Emboldening needs an outline, so embedded bitmaps are skipped then.
  const FT_Int32 flags = FT_LOAD_TARGET_MONO | (embolden ? FT_LOAD_NO_BITMAP : 0);
  if (FT_Load_Glyph(face, glyph_index, flags) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  // 26.6 fixed point rounded to whole pixels, set before rendering can still fail.
  last_advance_ = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
  if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The strength FreeType's own emboldening uses: 1/24 of the em.
    const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&slot->outline, strength, strength);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
    return;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  // Gray bitmaps are thresholded at 128 below; other pixel modes draw nothing.
  if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const std::int32_t left = slot->bitmap_left;
  // Places the glyph so the baseline lies open_face.baseline rows below the cell's top.
  const std::int32_t top = open_face.baseline - slot->bitmap_top;
  const std::int32_t rows = static_cast<std::int32_t>(bitmap.rows);
  const std::int32_t width = static_cast<std::int32_t>(bitmap.width);
  const std::int32_t pitch = bitmap.pitch;
  const std::size_t row_bytes = cell.row_bytes();
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::int32_t y = top + r;
    if (y < 0 || y >= cell.side) continue;
    const unsigned char* src =
        bitmap.buffer + static_cast<std::ptrdiff_t>(pitch < 0 ? rows - 1 - r : r) * std::abs(pitch);
    std::int32_t c = 0;
    if (mono) {
      // Whole source bytes are inked eight pixels at a time, straddling two
      // cell bytes when the left edge is not aligned; those crossing the
      // cell's sides go pixel by pixel.
      std::uint8_t* dest = cell.bits.data() + row_bytes * static_cast<std::size_t>(y);
      for (; c + 8 <= width; c += 8) {
        const std::int32_t x = left + c;
        const std::uint32_t ink = src[c >> 3];
        if (ink == 0) continue;
        if (x < 0 || x + 8 > cell.side) {
          for (std::int32_t k = 0; k < 8; ++k) {
            if ((ink & (0x80u >> k)) != 0 && x + k >= 0 && x + k < cell.side) cell.ink(x + k, y);
          }
          continue;
        }
        const std::size_t byte = static_cast<std::size_t>(x) / 8;
        const std::int32_t shift = x % 8;
        // Example: x 13 gives byte 1, shift 5; the top three source bits land in byte 1's low
        // bits, the other five in byte 2's high bits.
        dest[byte] &= static_cast<std::uint8_t>(~(ink >> shift));
        if (shift != 0) dest[byte + 1] &= static_cast<std::uint8_t>(~(ink << (8 - shift)));
      }
    }
    // The rest go one pixel at a time: a mono row's last partial byte, or every gray pixel.
    for (; c < width; ++c) {
      const std::int32_t x = left + c;
      if (x < 0 || x >= cell.side) continue;
      const bool ink = mono ? (src[c >> 3] & (0x80u >> (c & 7))) != 0 : src[c] >= 128;
      if (ink) cell.ink(x, y);
    }
  }
}

bool GlyphRasteriser::render(const FontList& list, std::size_t face, char32_t ch,
                             std::int32_t size_x, bool bold, std::int32_t smoothing,
                             GlyphCell& cell) {
  const std::int32_t size = clamp_glyph_size(size_x);
  // Cleared first, so every failure below still leaves a blank cell of the right side.
  cell.clear(cell_side(size));
  last_advance_ = 0;
  if (face >= list.size()) return false;
  const FontEntry& entry = list[face];
  const bool real_bold = bold && entry.bold.has_value();
  OpenFace* open_face = open(real_bold ? *entry.bold : entry.regular);
  // Smoothing renders at four times size X for copy_glyph's 4 x 4 blocks; size 20 gives height 80
  // in a 128-pixel cell.
  const std::int32_t height = smoothing == 1 ? 4 * size : size;
  if (open_face == nullptr || !set_height(*open_face, height)) return false;
  // Code point 0 or size 0 succeeds with an empty cell.
  if (ch == 0 || height == 0) return true;

  std::uint32_t glyph_index = FT_Get_Char_Index(open_face->face, ch);
  // Other Japanese-script entries are tried in list order; the first that has the character and
  // can be sized draws it, emboldened when bold was asked, as its regular file is used.
  for (std::size_t k = 0; glyph_index == 0 && k < list.size(); ++k) {
    if (k == face || list[k].script_flag != kJapaneseScript) continue;
    OpenFace* other = open(list[k].regular);
    if (other == nullptr) continue;
    glyph_index = FT_Get_Char_Index(other->face, ch);
    if (glyph_index != 0 && set_height(*other, height)) {
      draw(*other, glyph_index, bold, cell);
      return true;
    }
    // Reset so the search continues when a fallback face cannot be sized.
    glyph_index = 0;
  }
  // No synthetic emboldening when a real bold file is drawing.
  if (glyph_index != 0) draw(*open_face, glyph_index, bold && !real_bold, cell);
  return true;
}

}  // namespace mireta::text
