// The font list, default faces and substitutions, CP932 code points, and
// rasterising and measuring real characters with the IPA fonts (skipped when
// they are not installed).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/layer.h"
#include "platform/encoding.h"
#include "platform/message_sink.h"
#include "text/fonts.h"

namespace mireta::text {
namespace {

// Converts UTF-8 test text to the CP932 bytes that font names and glyph text use throughout; the
// conversion result is taken with value() directly, with no fallback for a failed conversion.
std::string cp932(std::string_view utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// Builds an entry with only a CP932 name and a script flag. The script defaults to Japanese, so
// faces such as Arial or Courier must pass kOtherScript to count as non-Japanese.
FontEntry entry(std::string_view utf8_name, std::uint8_t script = kJapaneseScript) {
  FontEntry e;
  e.name = cp932(utf8_name);
  e.script_flag = script;
  return e;
}

TEST(Cp932Chars, FirstCodePoint) {
  const Cp932Chars chars;
  const struct {
    std::string_view bytes;
    char32_t expected;
  } cases[] = {
      {"A", U'A'},
      {"\x82\xA0", U'\u3042'},     // あ
      {"\x82\xA0xyz", U'\u3042'},  // only the first character
      {"\xB1", U'\uFF71'},         // half-width katakana
      {"\x87\x40", U'\u2460'},     // circled one
      {"\x82", 0},                 // a lead byte with nothing after it
      {"", 0},
  };
  // The last two rows show that a lone lead byte and an empty string both give 0 rather than a
  // partial code point. The fonts later treat that case as a character with nothing to draw.
  for (const auto& c : cases) {
    // Streaming &c - cases gives the failing row's index, since a loop of EXPECTs reports no
    // position on its own; later tables use the same idiom.
    EXPECT_EQ(chars.first_code_point(c.bytes), c.expected) << "case " << &c - cases;
  }
}

TEST(FaceChoice, DefaultFaceFromTheListOrItsSubstitutes) {
  const auto substitutions = default_face_substitutions();
  // By row: a ゴシック face beats a 明朝 one (0), ＭＳ ゴシック beats 標準ゴシック (1), and IPA明朝 beats IPA P明朝 (2).
  // When no preferred name is present, the first Japanese entry wins (4). With no Japanese entry,
  // or an empty list, the result is index 0.
  const struct {
    std::vector<FontEntry> entries;
    std::size_t expected;
  } cases[] = {
      {{entry("Arial", kOtherScript), entry("標準明朝"), entry("標準ゴシック")}, 2},
      {{entry("標準ゴシック"), entry("ＭＳ ゴシック")}, 1},
      {{entry("Arial", kOtherScript), entry("IPA P明朝"), entry("IPA明朝")}, 2},
      {{entry("IPA明朝"), entry("IPAゴシック")}, 1},
      {{entry("Arial", kOtherScript), entry("Sazanami"), entry("IPA P明朝")}, 1},
      {{entry("Arial", kOtherScript), entry("Courier", kOtherScript)}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_default_face(FontList(c.entries), substitutions), c.expected)
        << "case " << &c - cases;
  }
}

TEST(FaceChoice, FindFaceTakesTheExactNameFirst) {
  const auto substitutions = default_face_substitutions();
  const FontList list(
      {entry("IPA P明朝"), entry("IPAゴシック"), entry("ＭＳ ゴシック"), entry("IPA Pゴシック")});
  // An exact name wins before any substitution. Otherwise the table maps 標準ゴシック to IPAゴシック, ＭＳ Ｐ明朝
  // to IPA P明朝 and メイリオ to IPA Pゴシック. Unlike choose_default_face, find_face gives nullopt when
  // nothing in the list matches.
  EXPECT_EQ(find_face(list, cp932("ＭＳ ゴシック"), substitutions), 2u);
  EXPECT_EQ(find_face(list, cp932("標準ゴシック"), substitutions), 1u);
  EXPECT_EQ(find_face(list, cp932("ＭＳ Ｐ明朝"), substitutions), 0u);
  EXPECT_EQ(find_face(list, cp932("メイリオ"), substitutions), 3u);
  EXPECT_EQ(find_face(list, cp932("ＭＳ 明朝"), substitutions), std::nullopt);
  EXPECT_EQ(find_face(list, "Unknown:bold", substitutions), std::nullopt);
}

TEST(Measure, PitchClassesAndTheRenderFactor) {
  InkExtent ink;
  ink.inked = true;
  ink.max_column = 27;
  ink.first_row = 100;
  // With smoothing 1 the cell holds the character at four times its size, so both ink measures are
  // divided by 4 before the 4-pixel margin is added. With smoothing 0 they are used as they are.
  const struct {
    std::uint8_t pitch;
    std::int32_t smoothing;
    bool double_byte;
    bool inked;
    GlyphMetrics expected;
  } cases[] = {
      {kProportionalPitch, 1, false, true, {10, 11}},  // 27/4 + 4, (128 - 100)/4 + 4
      {kProportionalPitch, 0, false, true, {20, 20}},  // 27 + 4 and 28 + 4, kept to the size
      {kProportionalPitch, 1, false, false, {4, 4}},   // empty glyph
      {kFixedPitch, 1, false, true, {10, 20}},        {kFixedPitch, 1, true, true, {20, 20}},
      {kUnknownPitch, 1, true, true, {4, 4}},
  };
  // Fixed pitch ignores the ink extent: a single-byte character takes half of size_x (10), a
  // double-byte one the full 20, and the height is size_y. Unknown pitch gives the empty-glyph 4 x
  // 4 even when inked.
  for (const auto& c : cases) {
    InkExtent e = ink;
    e.inked = c.inked;
    // After the extent come the cell side (128 is cell_side of 20), pitch, size_x, size_y,
    // smoothing and the double-byte flag, in the same order as the case fields.
    EXPECT_EQ(measure_glyph(e, 128, c.pitch, 20, 20, c.smoothing, c.double_byte), c.expected)
        << "case " << &c - cases;
  }
  // Sizes reach the measure unclamped; results stay within 0-256.
  EXPECT_EQ(measure_glyph(ink, 1088, kFixedPitch, 1000, -4, 1, true), (GlyphMetrics{256, 0}));
}

TEST(GlyphCache, KeepsTheMostRecentlyUsedWithinItsLimit) {
  // A glyph costs side * side / 8 bytes, one bit per pixel. So a 64-side cell is 512 bytes, and
  // the 1536-byte cache below holds exactly three.
  auto glyph = [](std::int32_t side) {
    CachedGlyph g;
    g.cell.clear(side);
    return g;
  };
  const std::size_t cell_bytes = 64 * 64 / 8;
  GlyphCache cache(3 * cell_bytes);
  const GlyphKey a{0, 20, false, true, U'a'}, b{0, 20, false, true, U'b'},
      c{0, 20, false, true, U'c'}, d{0, 20, false, true, U'd'};
  cache.insert(a, glyph(64));
  cache.insert(b, glyph(64));
  cache.insert(c, glyph(64));
  ASSERT_NE(cache.find(a), nullptr);  // a is now the most recent; b the oldest
  // A fourth 512-byte glyph would pass the limit, so the least recently used entry, b, is evicted
  // instead of a.
  cache.insert(d, glyph(64));
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.bytes(), 3 * cell_bytes);
  EXPECT_EQ(cache.find(b), nullptr);
  EXPECT_NE(cache.find(a), nullptr);
  EXPECT_NE(cache.find(c), nullptr);
  // Each field of the key tells glyphs apart.
  const GlyphKey variants[] = {{1, 20, false, true, U'a'},
                               {0, 21, false, true, U'a'},
                               {0, 20, true, true, U'a'},
                               {0, 20, false, false, U'a'}};
  // Each variant differs from a in exactly one of the first four key fields, so none may hit a's
  // stored glyph.
  for (const GlyphKey& key : variants) EXPECT_EQ(cache.find(key), nullptr);
  // Replacing a key keeps one entry; a glyph above the limit alone is still kept.
  cache.insert(a, glyph(128));
  // The 128-side replacement costs 2048 bytes, more than the 1536-byte limit. Every other entry is
  // evicted, yet a itself stays.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(a)->cell.side, 128);
}

// A fontconfig configuration that knows only the IPA fonts.
class IpaFonts : public ::testing::Test {
 protected:
  // Every IpaFonts test starts from the two IPA folders only. A test needing more fonts calls load
  // again with extra folders, which rebuilds both the configuration and the list.
  void SetUp() override { load({}); }

  // The IPA folders and `more`.
  void load(std::vector<std::string> more) {
    std::vector<std::string> folders = {"/usr/share/fonts/opentype/ipafont-gothic",
                                        "/usr/share/fonts/opentype/ipafont-mincho"};
    for (const std::string& folder : folders) {
      // Both folders must exist before anything is loaded. When one is missing the test is skipped
      // and list_ stays as it was.
      if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "IPA fonts not installed (fonts-ipafont-gothic, fonts-ipafont-mincho)";
      }
    }
    folders.insert(folders.end(), more.begin(), more.end());
    // reset hands any earlier configuration to FcConfigDestroy, so a second load replaces the
    // first completely rather than adding to it.
    config_.reset(FcConfigCreate());
    // A cache folder of the test's own keeps fontconfig from complaining.
    const std::string setup =
        "<fontconfig><cachedir>" + ::testing::TempDir() + "fontconfig</cachedir></fontconfig>";
    FcConfigParseAndLoadFromMemory(config_.get(), reinterpret_cast<const FcChar8*>(setup.c_str()),
                                   FcFalse);
    for (const std::string& folder : folders) {
      // FcConfigAppFontAddDir returns false for a folder it cannot add; the ASSERT then leaves
      // load before the list is built.
      ASSERT_TRUE(
          FcConfigAppFontAddDir(config_.get(), reinterpret_cast<const FcChar8*>(folder.c_str())));
    }
    // The list is read from this configuration, which knows only the folders added above.
    list_ = FontList::enumerate(config_.get());
  }

  // Each call builds a new Fonts object over the current list, so a test that calls load first
  // sees the added faces.
  Fonts make_fonts() { return Fonts(list_, default_face_substitutions(), messages_); }
  std::size_t face(std::string_view utf8_name) const {
    // Looks up the index of a face by its UTF-8 name, taking the result with value() directly.
    return list_.find(cp932(utf8_name)).value();
  }

  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config_{nullptr, &FcConfigDestroy};
  FontList list_;
  platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  // messages_ is declared after sink_ and quit_ because it is built from them, and members are
  // initialised in declaration order.
  Messages messages_{sink_, quit_};
};

// Names compare as CP932 bytes, so the space in "IPA P" puts both proportional families before the
// IPAゴシック and IPA明朝 pair. No IPA family here has a separate bold file.
TEST_F(IpaFonts, ListHasOneEntryPerFamilySortedByName) {
  const struct {
    std::string_view name;
    std::uint8_t pitch;
  } expected[] = {
      {"IPA Pゴシック", kProportionalPitch},
      {"IPA P明朝", kProportionalPitch},
      {"IPAゴシック", kFixedPitch},
      {"IPA明朝", kFixedPitch},
  };
  ASSERT_EQ(list_.size(), std::size(expected));
  for (std::size_t k = 0; k < list_.size(); ++k) {
    EXPECT_EQ(list_[k].name, cp932(expected[k].name)) << k;
    EXPECT_EQ(list_[k].script_flag, kJapaneseScript) << k;
    EXPECT_EQ(list_[k].pitch_class, expected[k].pitch) << k;
    EXPECT_FALSE(list_[k].bold.has_value()) << k;
  }
}

// The later tests lean on these defaults: rasterise_glyph and draw_glyph work through the current
// slot, 0, at 20 x 20 on IPAゴシック unless a test changes it.
TEST_F(IpaFonts, SlotsStartWithTheGothicSubstituteAndDefaultAttributes) {
  Fonts fonts = make_fonts();
  for (std::size_t k = 0; k < kFontSlotCount; ++k) {
    const FontSlot& slot = fonts.slot(k);
    EXPECT_EQ(slot.face, face("IPAゴシック")) << k;
    EXPECT_EQ(slot.style.size_x, 20);
    EXPECT_EQ(slot.style.size_y, 20);
    EXPECT_EQ(slot.style.colour_a, 0xFFFFFF);
    EXPECT_EQ(slot.style.colour_b, 0xFFFFFF);
    EXPECT_EQ(slot.style.gradient, 1);
    EXPECT_EQ(slot.style.rotation, 0);
    EXPECT_EQ(slot.style.smoothing, 1);
    EXPECT_EQ(slot.style.compose, 0);
    EXPECT_EQ(slot.bold, 0);
  }
  EXPECT_EQ(fonts.current_slot(), 0u);
}

TEST_F(IpaFonts, ProportionalAndFixedMeasurement) {
  Fonts fonts = make_fonts();
  const std::string a = cp932("あ");
  const struct {
    std::string_view face;
    std::string text;
    std::int32_t smoothing;
    GlyphMetrics expected;
  } cases[] = {
      {"IPAゴシック", "i", 1, {10, 20}},
      {"IPAゴシック", "W", 0, {10, 20}},
      {"IPAゴシック", a, 1, {20, 20}},
      {"IPA明朝", a, 0, {20, 20}},
  };
  for (const auto& c : cases) {
    // IPAゴシック and IPA明朝 are fixed pitch, so narrow "i" and wide "W" both get half of size_x. The
    // double-byte あ gets the full 20, with or without smoothing.
    fonts.slot(0).face = face(c.face);
    // The arguments are text, size_x, size_y, bold and smoothing. The returned metrics are also
    // stored in the current slot's last, which the next line checks.
    EXPECT_EQ(fonts.rasterise_glyph(c.text, 20, 20, 0, c.smoothing), c.expected)
        << "case " << &c - cases;
    EXPECT_EQ(fonts.slot(0).last, c.expected);
  }
  // IPA Pゴシック is proportional, so "i" must be narrower than "W". It must also be wider than 4, the
  // advance an empty glyph gets from its margin alone.
  fonts.slot(0).face = face("IPA Pゴシック");
  for (std::int32_t smoothing : {0, 1}) {
    const GlyphMetrics i = fonts.rasterise_glyph("i", 20, 20, 0, smoothing);
    const GlyphMetrics w = fonts.rasterise_glyph("W", 20, 20, 0, smoothing);
    EXPECT_LT(i.advance, w.advance) << "smoothing " << smoothing;
    EXPECT_GT(i.advance, 4) << "smoothing " << smoothing;
  }
  // With smoothing, W's measure is limited to size_x, giving exactly 20.
  EXPECT_EQ(fonts.rasterise_glyph("W", 20, 20, 0, 1).advance, 20);
  EXPECT_TRUE(sink_.shown.empty());
}

int ink_count(const GlyphCell& cell) {
  int count = 0;
  // A clear bit is ink and a set bit is paper, so this counts the zero bits of every byte.
  for (std::uint8_t byte : cell.bits) count += 8 - __builtin_popcount(byte);
  return count;
}

TEST_F(IpaFonts, GlyphSitsInsideTheCellHeightAndBoldAddsInk) {
  Fonts fonts = make_fonts();
  const std::string a = cp932("あ");
  fonts.rasterise_glyph(a, 20, 20, 0, 1);
  const GlyphCell& cell = fonts.cell();
  // The side matches cell_side(20), so the cell leaves room beyond the 80-pixel character.
  ASSERT_EQ(cell.side, 128);
  // At four times size 20 the character cell is 80 pixels high.
  const InkExtent ink = ink_extent(cell);
  ASSERT_TRUE(ink.inked);
  EXPECT_LT(ink.max_column, 80);
  // Rows 80 and below are spare space under the character and must hold no ink at all.
  for (std::int32_t y = 80; y < cell.side; ++y) {
    for (std::int32_t x = 0; x < cell.side; ++x) ASSERT_FALSE(cell.inked(x, y)) << x << "," << y;
  }
  const int regular = ink_count(cell);
  // Bold 1 must add more than a tenth to the regular ink count.
  fonts.rasterise_glyph(a, 20, 20, 1, 1);
  EXPECT_GT(ink_count(fonts.cell()), regular + regular / 10);
}

TEST_F(IpaFonts, CharactersWithoutAGlyphDrawNothing) {
  Fonts fonts = make_fonts();
  fonts.slot(0).face = face("IPA Pゴシック");
  // A lone lead byte has no code point: an empty proportional glyph is 4 x 4.
  EXPECT_EQ(fonts.rasterise_glyph("\x82", 20, 20, 0, 1), (GlyphMetrics{4, 4}));
  EXPECT_FALSE(ink_extent(fonts.cell()).inked);
  // Sizes 0 and 256 and beyond render without trouble.
  EXPECT_EQ(fonts.rasterise_glyph("W", 0, 0, 0, 1), (GlyphMetrics{0, 0}));
  // A size_x of 400 is clamped: the advance must lie above 128 but at most 256, and the cell side
  // equals cell_side(256), 1088.
  const GlyphMetrics large = fonts.rasterise_glyph(cp932("あ"), 400, 256, 0, 1);
  EXPECT_GT(large.advance, 128);
  EXPECT_LE(large.advance, 256);
  EXPECT_EQ(fonts.cell().side, 1088);
}

TEST_F(IpaFonts, DrawGlyphReturnsTheAdvanceForEveryEdge) {
  Fonts fonts = make_fonts();
  GlyphStyle style;
  style.colour_a = 0x00FF00;
  style.gradient = 0;
  const std::string a = cp932("あ");
  // Edges 0, 2 and 12 are the plain, outline and shadow cases laid out in the edge_positions
  // tests. Each must still return size_x, 20, for あ.
  for (std::int32_t edge : {0, 2, 12}) {
    image::PixelImage layer;
    layer.width = 64;
    layer.height = 64;
    layer.pixels.assign(image::pixel_buffer_size(64, 64), 0);
    EXPECT_EQ(fonts.draw_glyph(a, style, 0, edge, 20, 20, layer), 20) << "edge " << edge;
    int opaque = 0;
    for (std::int32_t y = 0; y < 64; ++y) {
      // Gradient 0 paints every corner in colour_a. Counting fully opaque pixels shows the glyph
      // actually reached the 64 x 64 layer.
      for (std::int32_t x = 0; x < 64; ++x) opaque += (layer.pixel(x, y) >> 24) == 255;
    }
    EXPECT_GT(opaque, 20) << "edge " << edge;
  }
}

TEST_F(IpaFonts, CharactersShownOnceAreNotRasterisedAgain) {
  Fonts fonts = make_fonts();
  const std::string a = cp932("あ");
  fonts.rasterise_glyph(a, 20, 20, 0, 1);
  const std::vector<std::uint8_t> first = fonts.cell().bits;
  // rendered_count counts real rasterisations, not calls, so it shows whether the cached glyph was
  // reused.
  EXPECT_EQ(fonts.rendered_count(), 1u);
  // Size Y only changes the measure, not the cell.
  EXPECT_EQ(fonts.rasterise_glyph(a, 20, 12, 0, 1), (GlyphMetrics{20, 12}));
  // The count stays 1 and the bits are unchanged: size_y affects only the returned height.
  EXPECT_EQ(fonts.rendered_count(), 1u);
  EXPECT_EQ(fonts.cell().bits, first);
  const struct {
    std::int32_t size_x, bold, smoothing;
    std::string_view text;
  } changes[] = {{24, 0, 1, a}, {20, 1, 1, a}, {20, 0, 0, a}, {20, 0, 1, "A"}};
  // Each change differs from the first call in only one of size_x, bold, smoothing or the
  // character, so each must miss the stored glyphs and rasterise exactly once.
  for (const auto& c : changes) {
    const std::size_t before = fonts.rendered_count();
    fonts.rasterise_glyph(c.text, c.size_x, 20, c.bold, c.smoothing);
    EXPECT_EQ(fonts.rendered_count(), before + 1) << "change " << &c - changes;
  }
  fonts.slot(0).face = face("IPA明朝");
  fonts.rasterise_glyph(a, 20, 20, 0, 1);
  // A different face is also a miss. The first call, four changes and this one make 6, and IPA明朝
  // draws different bits from IPAゴシック.
  EXPECT_EQ(fonts.rendered_count(), 6u);
  EXPECT_NE(fonts.cell().bits, first);
}

TEST_F(IpaFonts, DrawingIntoANodeMarksItsLayerChanged) {
  Fonts fonts = make_fonts();
  image::Layer screen_layer, text_layer;
  for (image::Layer* layer : {&screen_layer, &text_layer}) {
    layer->image.width = 64;
    layer->image.height = 64;
    layer->image.pixels.assign(image::pixel_buffer_size(64, 64), 0);
  }
  image::ObjectNode screen, text;
  screen.layer = &screen_layer;
  text.layer = &text_layer;
  text.parent = &screen;
  const std::string a = cp932("あ");
  // Skipped whole (past the right edge): nothing changed, the advance still counts.
  EXPECT_EQ(fonts.draw_glyph(a, GlyphStyle{}, 0, 0, 50, 0, text), 20);
  // At x 50 a 20-wide glyph would end at 70, past the 64-pixel layer. The whole copy is skipped,
  // so screen's layer stays clean.
  EXPECT_EQ(screen_layer.dirty, 0);
  EXPECT_EQ(fonts.draw_glyph(a, GlyphStyle{}, 0, 0, 10, 10, text), 20);
  // At (10, 10) the glyph fits. The flag checked is on screen's layer, the text node's parent, and
  // the text layer is switched to per-pixel alpha.
  EXPECT_EQ(screen_layer.dirty, 1);
  EXPECT_EQ(text_layer.image.per_pixel_alpha, 1);
}

TEST_F(IpaFonts, FacesWithoutJapaneseBorrowTheFirstJapaneseFace) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
  if (!std::filesystem::exists(dejavu + "/DejaVuSans.ttf")) {
    GTEST_SKIP() << "DejaVu fonts not installed (fonts-dejavu-core)";
  }
  // load keeps the IPA folders and adds the DejaVu one, so the list now mixes Japanese and
  // other-script faces.
  load({dejavu});
  const std::size_t sans = face("DejaVu Sans");
  EXPECT_EQ(list_[sans].script_flag, kOtherScript);
  EXPECT_EQ(list_[sans].pitch_class, kProportionalPitch);
  EXPECT_EQ(list_[sans].regular.path, dejavu + "/DejaVuSans.ttf");
  ASSERT_TRUE(list_[sans].bold.has_value());
  EXPECT_EQ(list_[sans].bold->path, dejavu + "/DejaVuSans-Bold.ttf");
  EXPECT_EQ(list_[face("DejaVu Sans Mono")].pitch_class, kFixedPitch);
  // first_japanese is the earliest Japanese entry in sorted order. The DejaVu names sort earlier
  // but are other-script.
  EXPECT_EQ(list_.first_japanese(), face("IPA Pゴシック"));

  Fonts fonts = make_fonts();
  // Adding non-Japanese faces does not move the default slot face away from IPAゴシック.
  EXPECT_EQ(fonts.slot(0).face, face("IPAゴシック"));
  const std::string a = cp932("あ");
  fonts.slot(0).face = face("IPA Pゴシック");
  fonts.rasterise_glyph(a, 20, 20, 0, 1);
  const std::vector<std::uint8_t> japanese = fonts.cell().bits;
  fonts.slot(0).face = sans;
  fonts.rasterise_glyph(a, 20, 20, 0, 1);
  // DejaVu Sans has no あ, so rasterising with it borrows first_japanese. The bits must equal those
  // drawn with IPA Pゴシック.
  EXPECT_EQ(fonts.cell().bits, japanese);
}

TEST(Fonts, NoInstalledFaceReportsAndDrawsNothing) {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  Fonts fonts(FontList{}, default_face_substitutions(), messages);
  image::PixelImage layer;
  layer.width = 32;
  layer.height = 32;
  layer.pixels.assign(image::pixel_buffer_size(32, 32), 0);
  // With no face at all, draw_glyph returns 0 instead of an advance. It reports exactly one
  // kFontUnavailable message, and every pixel must stay 0.
  EXPECT_EQ(fonts.draw_glyph("A", GlyphStyle{}, 0, 0, 0, 0, layer), 0);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].number, msg::kFontUnavailable);
  for (std::int32_t y = 0; y < 32; ++y) {
    for (std::int32_t x = 0; x < 32; ++x) ASSERT_EQ(layer.pixel(x, y), 0u);
  }
}

}  // namespace
}  // namespace mireta::text
