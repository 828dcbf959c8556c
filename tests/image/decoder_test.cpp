// Decoders on fixtures written by our own writers: pixel layout, flags and
// the reports for refused or damaged pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture_writers.h"
#include "image/decoders.h"
#include "image_test_support.h"
#include "qcg_writer.h"

namespace mireta::image {
namespace {

namespace fx = fixtures;
using Numbers = std::vector<std::uint32_t>;

// Each test gets a fresh recorder and image; tests that decode several times reuse them or clear
// rec between runs.
class DecoderTest : public ::testing::Test {
 protected:
  RecordedMessages rec;
  PixelImage image;
};

// ---- BMP ----

TEST_F(DecoderTest, Bmp24ReadsPaddedRowsBottomUpAsOpaque) {
  fx::BmpSpec s{3, 2, 24};
  // Three bytes per pixel in top-down order, 3 x 2 = 18 bytes; each 9-byte row is padded to 12 in
  // the file because BMP rows are 4-byte aligned.
  s.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  ASSERT_EQ(decode_bmp(fx::write_bmp(s), image, "a.bmp", rec.get()), 0);
  EXPECT_EQ(image.width, 3);
  // Samples 1, 2, 3 become blue 01, green 02 and red 03 in the packed value, with alpha forced to
  // FF.
  EXPECT_EQ(image.pixel(0, 0), 0xFF030201u);
  // The last row of samples, 16, 17, 18, lands at y = 1, so the bottom-up rows come out flipped
  // back.
  EXPECT_EQ(image.pixel(2, 1), 0xFF121110u);
  EXPECT_EQ(image.per_pixel_alpha, 0);
  // The buffer has exactly the size pixel_buffer_size gives, not more.
  EXPECT_EQ(image.pixels.size(), pixel_buffer_size(3, 2));
}

TEST_F(DecoderTest, Bmp32KeepsAlphaAndSetsTheFlag) {
  fx::BmpSpec s{2, 1, 32};
  // First pixel has alpha 0; second is 1, 2, 3 with alpha 200 = 0xC8.
  s.samples = {10, 20, 30, 0, 1, 2, 3, 200};
  ASSERT_EQ(decode_bmp(fx::write_bmp(s), image, "a.bmp", rec.get()), 0);
  // Alpha-0 pixels become kTransparentPixel only after this call, which is why pixel(0, 0) is
  // compared with that constant.
  normalise_transparent(image);
  EXPECT_EQ(image.per_pixel_alpha, 1);
  EXPECT_EQ(image.pixel(0, 0), kTransparentPixel);
  EXPECT_EQ(image.pixel(1, 0), 0xC8030201u);
}

// A width of 9 makes rows end mid-byte for 1 and 4 bits (9 bits and 36 bits), so padding at the
// row end is exercised at every depth.
TEST_F(DecoderTest, BmpPaletteDepthsMapIndices) {
  const std::vector<std::uint32_t> palette = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  for (int bits : {1, 4, 8}) {
    fx::BmpSpec s{9, 2, bits, {}};
    s.palette.assign(palette.begin(), palette.begin() + (bits == 1 ? 2 : 4));
    for (int i = 0; i < 18; ++i)
      s.samples.push_back(static_cast<std::uint8_t>(i % (bits == 1 ? 2 : 4)));
    ASSERT_EQ(decode_bmp(fx::write_bmp(s), image, "a.bmp", rec.get()), 0) << bits;
    for (int i = 0; i < 18; ++i)
      EXPECT_EQ(image.pixel(i % 9, i / 9), 0xFF000000u | palette[s.samples[i]]) << bits << " " << i;
  }
}

// One-entry palette; index 200 has no entry.
TEST_F(DecoderTest, BmpIndexBeyondThePaletteReadsZero) {
  fx::BmpSpec s{2, 1, 8, {0x123456}};
  s.samples = {0, 200};
  ASSERT_EQ(decode_bmp(fx::write_bmp(s), image, "a.bmp", rec.get()), 0);
  EXPECT_EQ(image.pixel(0, 0), 0xFF123456u);
  // Out-of-range indices give 0, alpha included, not an opaque colour.
  EXPECT_EQ(image.pixel(1, 0), 0u);
}

// Every malformed file must fail and leave exactly one report number.
TEST_F(DecoderTest, BmpRefusals) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::uint32_t number;
  };
  fx::BmpSpec base{4, 4, 8, {0, 0xFFFFFF}, std::vector<std::uint8_t>(16, 1)};
  // Copies base so each case changes one thing from a file that would otherwise decode.
  auto with = [&](auto change) {
    fx::BmpSpec s = base;
    change(s);
    return fx::write_bmp(s);
  };
  auto no_magic = fx::write_bmp(base);
  no_magic[0] = 'X';
  auto low_offset = fx::write_bmp(base);
  // Byte 10 is the low byte of the BMP header's pixel-data offset; 10 points inside the header
  // itself.
  low_offset[10] = 10;
  const Case cases[] = {
      {"no BM", no_magic, 100070},
      {"offset 10", low_offset, 100080},
      {"rle8", with([](auto& s) { s.compression = 1; }), 100090},
      {"rle4", with([](auto& s) {
         s.bits = 4;
         s.compression = 2;
       }),
       100090},
      {"top-down", with([](auto& s) { s.top_down = true; }), 100092},
      {"width 8193", with([](auto& s) {
         s.width = 8193;
         s.height = 1;
         s.samples.assign(8193, 0);
       }),
       100091},
      {"width 0", with([](auto& s) {
         s.width = 0;
         s.samples.clear();
       }),
       100091},
      {"header cut", std::vector<std::uint8_t>{'B', 'M', 0, 0}, 100080},
  };
  for (const auto& c : cases) {
    // Clears reports and uses a fresh image so one case's reports or pixels cannot leak into the
    // next.
    rec.clear();
    PixelImage fresh;
    EXPECT_NE(decode_bmp(c.file, fresh, "a.bmp", rec.get()), 0) << c.what;
    EXPECT_EQ(rec.numbers(), Numbers{c.number}) << c.what;
  }
}

TEST_F(DecoderTest, BmpShortPixelDataLeavesMissingRowsZero) {
  // 2 x 3 at 24 bits: rows of 6 bytes padded to 8.
  fx::BmpSpec s{2, 3, 24};
  s.samples.assign(18, 0x7F);
  auto file = fx::write_bmp(s);
  // BMP stores rows bottom-up, so the last 8 bytes are the top row, y = 0.
  file.resize(file.size() - 8);  // the top row is cut
  // Short pixel data still decodes with result 0; the missing row stays zero while the bottom row
  // keeps its samples.
  ASSERT_EQ(decode_bmp(file, image, "a.bmp", rec.get()), 0);
  EXPECT_EQ(image.pixel(0, 2), 0xFF7F7F7Fu);
  EXPECT_EQ(image.pixel(0, 0), 0u);
}

// ---- PNG ----

std::vector<std::uint8_t> rgba_ramp(std::uint32_t w, std::uint32_t h) {
  // Deterministic bytes i * 7 + 3 truncated to 8 bits, e.g. 3, 10, 17, 24, so every channel
  // differs from its neighbours.
  std::vector<std::uint8_t> v(std::size_t{4} * w * h);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

TEST_F(DecoderTest, PngRgbaSetsFlagAndSwapsToBgra) {
  // Colour type 6 is RGBA; samples 10, 20, 30, 40 pack as alpha 0x28, red 0x0A, green 0x14, blue
  // 0x1E.
  fx::PngSpec s{2, 1, 6, 8, {10, 20, 30, 40, 50, 60, 70, 0}};
  ASSERT_EQ(decode_png(fx::write_png(s), image, "a.png", rec.get()), 0);
  EXPECT_EQ(image.per_pixel_alpha, 1);
  EXPECT_EQ(image.pixel(0, 0), 0x280A141Eu);
  // Alpha 0 keeps its colour bytes because normalise_transparent is not called.
  EXPECT_EQ(image.pixel(1, 0), 0x00323C46u);
}

TEST_F(DecoderTest, PngPaletteWithTransparencyKeepsFlagZeroButCarriesAlpha) {
  // Colour type 3 with palette entries given with alpha, so transparency comes from the palette
  // rather than a channel.
  fx::PngSpec s{3, 1, 3, 8, {0, 1, 2}, {0xFF102030, 0x00405060, 0x80708090}};
  ASSERT_EQ(decode_png(fx::write_png(s), image, "a.png", rec.get()), 0);
  // The flag stays 0 although the pixels carry alpha 0x00 and 0x80.
  EXPECT_EQ(image.per_pixel_alpha, 0);
  EXPECT_EQ(image.pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(image.pixel(1, 0), 0x00405060u);
  EXPECT_EQ(image.pixel(2, 0), 0x80708090u);
}

TEST_F(DecoderTest, PngGreyAnd16BitAreExpandedAndStripped) {
  fx::PngSpec grey{2, 1, 0, 8, {0x40, 0xC0}};
  ASSERT_EQ(decode_png(fx::write_png(grey), image, "a.png", rec.get()), 0);
  // A grey sample is copied into red, green and blue.
  EXPECT_EQ(image.pixel(0, 0), 0xFF404040u);
  EXPECT_EQ(image.pixel(1, 0), 0xFFC0C0C0u);
  fx::PngSpec deep{1, 1, 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
  ASSERT_EQ(decode_png(fx::write_png(deep), image, "a.png", rec.get()), 0);
  // Only the high byte of each 16-bit sample is kept: 0x1234, 0x5678, 0x9ABC give 0x12, 0x56,
  // 0x9A.
  EXPECT_EQ(image.pixel(0, 0), 0xFF12569Au);
  EXPECT_EQ(image.per_pixel_alpha, 0);
}

TEST_F(DecoderTest, PngInterlacedEqualsPlainAndGammaOfScreenRoundTrips) {
  // 13 x 11 leaves some interlace passes partly filled, covering the edges of the pass layout.
  fx::PngSpec plain{13, 11, 6, 8, rgba_ramp(13, 11)};
  fx::PngSpec interlaced = plain;
  interlaced.interlaced = true;
  fx::PngSpec gamma = plain;
  // A gamma chunk of 1/2.2 must leave the pixels unchanged.
  gamma.gamma = 1 / 2.2;
  PixelImage a, b, c;
  ASSERT_EQ(decode_png(fx::write_png(plain), a, "a.png", rec.get()), 0);
  ASSERT_EQ(decode_png(fx::write_png(interlaced), b, "b.png", rec.get()), 0);
  ASSERT_EQ(decode_png(fx::write_png(gamma), c, "c.png", rec.get()), 0);
  const std::size_t n = std::size_t{4} * 13 * 11;
  EXPECT_EQ(0, std::memcmp(a.pixels.data(), b.pixels.data(), n));
  EXPECT_EQ(0, std::memcmp(a.pixels.data(), c.pixels.data(), n));
}

TEST_F(DecoderTest, PngTruncatedOrOversizeFails) {
  auto file = fx::write_png({4, 4, 6, 8, rgba_ramp(4, 4)});
  // Cutting the file in half removes part of the image data; that must fail with 100200.
  file.resize(file.size() / 2);
  EXPECT_NE(decode_png(file, image, "a.png", rec.get()), 0);
  EXPECT_EQ(rec.numbers(), Numbers{100200});
  rec.clear();
  fx::PngSpec wide{8193, 1, 0, 8, std::vector<std::uint8_t>(8193, 0)};
  PixelImage fresh;
  EXPECT_NE(decode_png(fx::write_png(wide), fresh, "w.png", rec.get()), 0);
  EXPECT_EQ(rec.numbers(), Numbers{100091});
  // The oversize picture is refused before the pixel buffer is allocated.
  EXPECT_TRUE(fresh.pixels.empty());
}

// ---- JPEG ----

TEST_F(DecoderTest, JpegGreyAndRgbComeOutOpaqueInBgraOrder) {
  // Quality 100 on a flat grey block reproduces 0x40 exactly.
  ASSERT_EQ(decode_jpeg(fx::write_jpeg(8, 8, 1, std::vector<std::uint8_t>(64, 0x40), 100), image,
                        "a.jpg", rec.get()),
            0);
  EXPECT_EQ(image.pixel(3, 3), 0xFF404040u);
  EXPECT_EQ(image.per_pixel_alpha, 0);
  std::vector<std::uint8_t> red(8 * 8 * 3);
  for (std::size_t i = 0; i < red.size(); i += 3)
    red[i] = 0xF0, red[i + 1] = 0x20, red[i + 2] = 0x10;
  ASSERT_EQ(decode_jpeg(fx::write_jpeg(8, 8, 3, red, 100), image, "b.jpg", rec.get()), 0);
  const std::uint32_t p = image.pixel(4, 4);
  EXPECT_EQ(p >> 24, 0xFFu);
  // Colour JPEG is lossy, so red and blue get a tolerance of 3; checking them separately also
  // confirms the byte order.
  EXPECT_NEAR(double((p >> 16) & 0xFF), 0xF0, 3);
  EXPECT_NEAR(double(p & 0xFF), 0x10, 3);
}

TEST_F(DecoderTest, JpegTruncatedFailsWithoutReadingItsStartAgain) {
  auto file = fx::write_jpeg(64, 64, 1, std::vector<std::uint8_t>(64 * 64, 0x80), 90);
  // Cuts after the first marker, inside the data, and just before the end; each must fail.
  for (std::size_t keep : {std::size_t{2}, std::size_t{200}, file.size() - 40}) {
    PixelImage fresh;
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(keep));
    EXPECT_NE(decode_jpeg(cut, fresh, "a.jpg", rec.get()), 0) << keep;
  }
}

// ---- GIF ----

fx::GifSpec gif_with(fx::GifImageSpec im, int w = 40, int h = 40) {
  // Four-entry global palette of black, red, green and blue; the default index pattern makes
  // neighbouring pixels differ.
  fx::GifSpec s{w, h, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
  if (im.indices.empty()) {
    for (int i = 0; i < im.width * im.height; ++i)
      im.indices.push_back(static_cast<std::uint8_t>((i * 5 + i / im.width) % 4));
  }
  s.images.push_back(std::move(im));
  return s;
}

TEST_F(DecoderTest, GifFirstImageLandsAtItsOffset) {
  // A 5 x 3 image placed at column 10, row 20 of a 40 x 40 screen.
  const auto s = gif_with({10, 20, 5, 3});
  ASSERT_EQ(decode_gif(fx::write_gif(s), image, "a.gif", rec.get()), 0);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.pixel(9, 20), 0u);
  const std::uint32_t colours[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  EXPECT_EQ(image.pixel(10, 20), colours[s.images[0].indices[0]]);
  // (14, 22) is column 4 of image row 2, index 2 * 5 + 4 = 14.
  EXPECT_EQ(image.pixel(14, 22), colours[s.images[0].indices[14]]);
  ASSERT_NE(image.gif_frames, nullptr);
  EXPECT_EQ(image.gif_frames->frames.size(), 1u);
}

TEST_F(DecoderTest, GifTransparentIndexGivesAlphaZeroAndTheFlag) {
  // All 16 pixels use index 2, which would be opaque green unless marked transparent.
  const auto s = gif_with({0, 0, 4, 4, false, {}, std::vector<std::uint8_t>(16, 2), 2});
  ASSERT_EQ(decode_gif(fx::write_gif(s), image, "a.gif", rec.get()), 0);
  normalise_transparent(image);
  EXPECT_EQ(image.per_pixel_alpha, 1);
  EXPECT_EQ(image.pixel(1, 1), kTransparentPixel);
}

TEST_F(DecoderTest, GifFrameLargerThanTheScreenIsClipped) {
  // A 20 x 20 image at (30, 35) on a 40 x 40 screen: only its 10 x 5 top-left part lies on screen.
  const auto s = gif_with({30, 35, 20, 20}, 40, 40);
  ASSERT_EQ(decode_gif(fx::write_gif(s), image, "a.gif", rec.get()), 0);
  EXPECT_NE(image.pixel(39, 39), 0u);
  // (29, 39) is left of the image, so it stays 0.
  EXPECT_EQ(image.pixel(29, 39), 0u);
}

TEST_F(DecoderTest, GifRefusals) {
  auto wide = fx::write_gif(gif_with({0, 0, 1, 1}, 8193, 1));
  EXPECT_NE(decode_gif(wide, image, "a.gif", rec.get()), 0);
  // A screen 8193 wide is refused with 100091.
  EXPECT_EQ(rec.numbers(), Numbers{100091});
  rec.clear();
  auto bad_block = fx::write_gif(gif_with({0, 0, 2, 2}));
  // rec is not cleared after this, so the reports of the later refusals are not checked.
  bad_block.insert(bad_block.end() - 1, 0x99);  // an unknown block before the trailer
  EXPECT_NE(decode_gif(bad_block, image, "a.gif", rec.get()), 0);
  // An image wider than its 10 x 10 screen and past the size limit must fail.
  EXPECT_NE(decode_gif(fx::write_gif(gif_with({0, 0, 8193, 1}, 10, 10)), image, "a.gif", rec.get()),
            0);
  // Nine bytes end inside the screen descriptor.
  std::vector<std::uint8_t> header_only(bad_block.begin(), bad_block.begin() + 9);
  EXPECT_NE(decode_gif(header_only, image, "a.gif", rec.get()), 0);
}

// ---- .qcg ----

TEST_F(DecoderTest, QcgRawAndCompressedWithOneOrTwoWorkersAgree) {
  const auto pixels = rgba_ramp(37, 9);
  // 37 x 9 makes the pixel data a size no power of two divides evenly.
  const auto raw = qcg::write_qcg(37, 9, pixels, false);
  const auto packed = qcg::write_qcg(37, 9, pixels, true);
  PixelImage a, b, c;
  ASSERT_EQ(decode_qcg(raw, a, "a.qcg", rec.get(), 1), 0);
  ASSERT_EQ(decode_qcg(packed, b, "b.qcg", rec.get(), 1), 0);
  // Two workers must give the same bytes as one.
  ASSERT_EQ(decode_qcg(packed, c, "c.qcg", rec.get(), 2), 0);
  EXPECT_EQ(a.per_pixel_alpha, 1);
  // The decoded buffer equals the source RGBA bytes exactly, for raw and compressed files alike.
  EXPECT_EQ(0, std::memcmp(a.pixels.data(), pixels.data(), pixels.size()));
  EXPECT_EQ(0, std::memcmp(b.pixels.data(), pixels.data(), pixels.size()));
  EXPECT_EQ(0, std::memcmp(c.pixels.data(), pixels.data(), pixels.size()));
  EXPECT_TRUE(rec.sink.shown.empty());
}

TEST_F(DecoderTest, QcgDamage) {
  const auto pixels = rgba_ramp(16, 16);
  const auto packed = qcg::write_qcg(16, 16, pixels, true);
  // Writes a little-endian 32-bit value into a copy of the file.
  auto set32 = [](std::vector<std::uint8_t> f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return f;
  };
  auto corrupt2 = packed;
  // Flips a byte near the end, inside the second compressed part.
  corrupt2[corrupt2.size() - 3] ^= 0xFF;
  auto bad_magic = qcg::write_qcg(2, 2, pixels, false);
  bad_magic[0] = 'X';
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    int workers;
    Numbers numbers;
    std::vector<std::string> boxes;
    int result;
  };
  const Case cases[] = {
      {"part 2 corrupted", corrupt2, 1, {}, {"Uncompress Status Error 2."}, 1},
      {"part 2 corrupted, 2 workers", corrupt2, 2, {}, {"Uncompress Status Error 2."}, 1},
      {"part 1 size wrong", set32(packed, 32, 100), 1, {}, {"File Check Error."}, 1},
      {"truncated",
       std::vector<std::uint8_t>(packed.begin(), packed.end() - 10),
       1,
       {},
       {"File Check Error."},
       1},
      {"header cut",
       std::vector<std::uint8_t>(packed.begin(), packed.begin() + 20),
       1,
       {},
       {"File Check Error."},
       1},
      {"raw short",
       std::vector<std::uint8_t>(bad_magic.begin(), bad_magic.end() - 1),
       1,
       {},
       {"File Check Error.", "File Check Error."},
       1},
      {"width 8193", set32(packed, 4, 8193), 1, {100091}, {}, 1},
      {"negative height", set32(packed, 8, 0xFFFFFFFF), 1, {100091}, {}, 1},
      {"wrong magic decodes", bad_magic, 1, {}, {"File Check Error."}, 0},
      {"unknown compression", set32(packed, 16, 7), 1, {}, {}, 0},
  };
  for (const auto& c : cases) {
    rec.clear();
    PixelImage fresh;
    // Compares only success against failure, since result holds 0 or 1.
    EXPECT_EQ(decode_qcg(c.file, fresh, "a.qcg", rec.get(), c.workers) != 0, c.result != 0)
        << c.what;
    EXPECT_EQ(rec.numbers(), c.numbers) << c.what;
    EXPECT_EQ(rec.boxes(), c.boxes) << c.what;
    if (!c.numbers.empty()) {
      // Whenever a report number is expected, the image buffer must stay empty.
      EXPECT_TRUE(fresh.pixels.empty()) << c.what;
    }
  }
}

TEST_F(DecoderTest, PsdIsRefused) {
  std::vector<std::uint8_t> psd = {'8', 'B', 'P', 'S'};
  // The four signature bytes padded with zeros to 30.
  psd.resize(30);
  EXPECT_NE(probe_psd(psd, image, "a.psd", rec.get()), 0);
  EXPECT_NE(probe_psd({}, image, "a.psd", rec.get()), 0);
  // Together the two calls leave exactly one report, 100220.
  EXPECT_EQ(rec.numbers(), Numbers{100220});
}

}  // namespace
}  // namespace mireta::image
