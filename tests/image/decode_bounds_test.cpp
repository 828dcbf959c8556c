// Tiny damaged pictures that declare huge sizes: every decoder refuses them
// with its own report before allocating the declared picture. This test
// program counts the bytes that operator new hands out (libpng's memory goes
// through it too) to show that each refusal costs little.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "fixture_writers.h"
#include "frame_sequence_writer.h"
#include "image/decoders.h"
#include "image/frame_sequence.h"
#include "image/qcg_format.h"
#include "image_test_support.h"
#include "qcg_writer.h"
#include "support/counting_new.h"

namespace mireta::image {
namespace {

namespace fx = fixtures;
using Bytes = std::vector<std::uint8_t>;
using Numbers = std::vector<std::uint32_t>;

// A largest picture's buffer is 256 MiB; a refusal may cost a few of
// libpng's and zlib's working buffers, nothing near that.
constexpr std::size_t kRefusalBudget = std::size_t{1} << 20;

void put_be32(Bytes& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void put_le32(Bytes& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_le16(Bytes& f, std::size_t at, std::uint16_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The PNG with its IHDR size replaced and the chunk's CRC made right again,
// so that only the size is wrong.
Bytes png_declaring(std::uint32_t width, std::uint32_t height, int colour_type) {
  fx::PngSpec s{1, 1, colour_type};
  s.samples.assign(colour_type == 6 ? 4 : 1, 0x55);
  Bytes f = fx::write_png(s);
  put_be32(f, 16, width);
  put_be32(f, 20, height);
  put_be32(f, 29, static_cast<std::uint32_t>(crc32(0, f.data() + 12, 17)));
  return f;
}

// A 1 x 1 PNG with a chunk behind IHDR whose recorded length is 1 GiB.
Bytes png_with_huge_chunk(const char* type) {
  fx::PngSpec s{1, 1, 6};
  s.samples.assign(4, 0x55);
  Bytes f = fx::write_png(s);
  const std::size_t behind_ihdr = 8 + 25;
  Bytes chunk(8, 0);
  put_be32(chunk, 0, 0x40000003);
  std::copy_n(type, 4, chunk.begin() + 4);
  f.insert(f.begin() + std::ptrdiff_t(behind_ihdr), chunk.begin(), chunk.end());
  return f;
}

// The JPEG with its frame header's size replaced.
Bytes jpeg_declaring(std::uint16_t width, std::uint16_t height, int components) {
  const Bytes samples(std::size_t{64} * components, 0x40);
  Bytes f = fx::write_jpeg(8, 8, components, samples, 90);
  for (std::size_t i = 0; i + 8 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xC0) {
      f[i + 5] = static_cast<std::uint8_t>(height >> 8);
      f[i + 6] = static_cast<std::uint8_t>(height);
      f[i + 7] = static_cast<std::uint8_t>(width >> 8);
      f[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return f;
}

Bytes small_gif(int screen, int image_side) {
  fx::GifSpec s;
  s.width = s.height = screen;
  s.global_palette = {0x000000, 0xFFFFFF};
  fx::GifImageSpec im;
  im.width = im.height = image_side;
  im.indices.assign(std::size_t(image_side) * image_side, 1);
  s.images.push_back(im);
  return fx::write_gif(s);
}

Bytes qcg_declaring(std::uint32_t compression) {
  const Bytes pixels(std::size_t{4} * 2 * 2, 0x33);
  Bytes f = qcg::write_qcg(2, 2, pixels, compression == qcg::kZlibTwoParts);
  put_le32(f, qcg::kWidthOffset, 8192);
  put_le32(f, qcg::kHeightOffset, 8192);
  put_le32(f, qcg::kCompressionOffset, compression);
  // The parts' sizes add up to the declared picture.
  put_le32(f, qcg::kPart1SizeOffset, 8192u * 8192u * 2u);
  put_le32(f, qcg::kPart2SizeOffset, 8192u * 8192u * 2u);
  return f;
}

struct Case {
  const char* what;
  std::function<int(RecordedMessages&, PixelImage&)> decode;
  Numbers numbers;
  std::vector<std::string> boxes;
};

TEST(DecodeBounds, TinyFilesDeclaringHugeSizesAreRefusedCheaply) {
  const Bytes bmp = [] {
    fx::BmpSpec s{1, 1, 24};
    s.samples = {1, 2, 3};
    Bytes f = fx::write_bmp(s);
    put_le32(f, 18, 8192);
    put_le32(f, 22, 8192);
    return f;
  }();
  const Bytes bmp_odd_depth = [&] {
    Bytes f = bmp;
    put_le16(f, 28, 16);  // a depth that decodes nothing
    return f;
  }();
  const Bytes png_rgba = png_declaring(8192, 8192, 6);
  const Bytes png_grey = png_declaring(8192, 8192, 0);
  const Bytes png_splt = png_with_huge_chunk("sPLT");
  const Bytes jpeg_grey = jpeg_declaring(8192, 8192, 1);
  const Bytes jpeg_colour = jpeg_declaring(8192, 8192, 3);
  const Bytes gif_screen = [] {
    Bytes f = small_gif(1, 1);
    put_le16(f, 6, 8192);
    put_le16(f, 8, 8192);
    return f;
  }();
  const Bytes gif_image = [] {
    Bytes f = small_gif(4, 1);
    // The image descriptor's size, behind header, screen and 2-entry palette.
    const std::size_t descriptor = 13 + 6;
    EXPECT_EQ(f[descriptor], 0x2C);
    put_le16(f, descriptor + 5, 8192);
    put_le16(f, descriptor + 7, 8192);
    return f;
  }();
  const Bytes qcg_parts = qcg_declaring(qcg::kZlibTwoParts);
  const Bytes qcg_other = qcg_declaring(7);
  const Bytes sequence = frameseq::write_sequence({{jpeg_declaring(8192, 8192, 3), {}}}, 0, {});

  auto with = [](auto decoder, const Bytes& file) {
    return [decoder, &file](RecordedMessages& rec, PixelImage& image) {
      return decoder(file, image, "a", rec.get());
    };
  };
  auto qcg_with = [](const Bytes& file) {
    return [&file](RecordedMessages& rec, PixelImage& image) {
      return decode_qcg(file, image, "a", rec.get(), 2);
    };
  };
  const Case cases[] = {
      {"bmp 24-bit", with(decode_bmp, bmp), {100091}, {}},
      {"bmp unsupported depth", with(decode_bmp, bmp_odd_depth), {100091}, {}},
      {"png rgba", with(decode_png, png_rgba), {100200}, {}},
      {"png grey", with(decode_png, png_grey), {100200}, {}},
      {"png sPLT of 1 GiB", with(decode_png, png_splt), {100200}, {}},
      // JPEG and GIF failures are reported by the caller (100210, 100215).
      {"jpeg grey", with(decode_jpeg, jpeg_grey), {}, {}},
      {"jpeg colour", with(decode_jpeg, jpeg_colour), {}, {}},
      {"gif screen", with(decode_gif, gif_screen), {}, {}},
      {"gif image", with(decode_gif, gif_image), {}, {}},
      {"qcg two parts", qcg_with(qcg_parts), {}, {"File Check Error."}},
      {"qcg unknown compression", qcg_with(qcg_other), {}, {"File Check Error."}},
      {"frame sequence",
       [&](RecordedMessages& rec, PixelImage& image) {
         auto opened = open_frame_sequence(sequence, "a", rec.get());
         return opened ? show_frame(*opened, 0, image, rec.get()) : 2;
       },
       {100210},
       {}},
  };
  for (const auto& c : cases) {
    RecordedMessages rec;
    PixelImage image;
    const std::size_t before = mireta::testing::heap::bytes.load();
    EXPECT_NE(c.decode(rec, image), 0) << c.what;
    EXPECT_LT(mireta::testing::heap::bytes.load() - before, kRefusalBudget) << c.what;
    EXPECT_EQ(rec.numbers(), c.numbers) << c.what;
    EXPECT_EQ(rec.boxes(), c.boxes) << c.what;
  }
}

// Pictures that compress as well as their format allows still decode: the
// bounds leave room for every honest file.
TEST(DecodeBounds, UniformPicturesOfHonestFilesDecode) {
  const std::uint32_t side = 2048;
  fx::PngSpec png{side, side, 0};
  png.samples.assign(std::size_t{side} * side, 0);
  const Bytes png_file = fx::write_png(png);
  const Bytes grey(std::size_t{side} * side, 0);
  const Bytes jpeg_file = fx::write_jpeg(side, side, 1, grey, 10);
  const Bytes gif_file = small_gif(int(side), int(side));
  const Bytes pixels(std::size_t{4} * side * side, 0);
  const Bytes qcg_file = qcg::write_qcg(side, side, pixels, true);
  RecordedMessages rec;
  PixelImage a, b, c, d;
  EXPECT_EQ(decode_png(png_file, a, "a.png", rec.get()), 0);
  EXPECT_EQ(decode_jpeg(jpeg_file, b, "a.jpg", rec.get()), 0);
  EXPECT_EQ(decode_gif(gif_file, c, "a.gif", rec.get()), 0);
  EXPECT_EQ(decode_qcg(qcg_file, d, "a.qcg", rec.get(), 1), 0);
  EXPECT_TRUE(rec.sink.shown.empty());
  EXPECT_EQ(a.width, std::int32_t(side));
  EXPECT_EQ(d.height, std::int32_t(side));
}

}  // namespace
}  // namespace mireta::image
