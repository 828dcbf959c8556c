// Real third-party pictures: every good file decodes, every damaged or
// refused one fails cleanly (under the sanitizers: without a bad read).
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/decoders.h"
#include "image_test_support.h"
#include "support/corpora.h"

namespace mireta::image {
namespace {

namespace fs = std::filesystem;

// Sizes the buffer from fs::file_size and fills it in one read; fs::file_size throws if the size
// cannot be read, and a short read leaves the remaining bytes zero because the vector starts
// value-initialised.
std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::vector<std::uint8_t> out(fs::file_size(p));
  std::ifstream in(p, std::ios::binary);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  return out;
}

// Chooses the decoder by exact, case-sensitive extension, so ".PNG" or ".jpeg" files fall through
// to -100. The caller treats that result as "not a picture", skips the file and does not count it.
int decode_by_extension(const fs::path& p, PixelImage& image, Messages& messages) {
  const auto bytes = read_all(p);
  const std::string ext = p.extension().string();
  const std::string name = p.filename().string();
  if (ext == ".bmp") return decode_bmp(bytes, image, name, messages);
  if (ext == ".png") return decode_png(bytes, image, name, messages);
  if (ext == ".jpg") return decode_jpeg(bytes, image, name, messages);
  if (ext == ".gif") return decode_gif(bytes, image, name, messages);
  return -100;
}

// kEither asks only that the decoder return without a bad read and that any success carry a large
// enough buffer.
enum class Expect { kDecodes, kFails, kEither };

// path is relative to the corpora folder; expect applies to every file in it unless exceptions
// names the bare filename with its own expectation.
struct Folder {
  const char* path;
  Expect expect;
  std::map<std::string, Expect> exceptions;
};

// Files that are good pictures but outside what the engine reads.
const Folder kFolders[] = {
    {"pngsuite", Expect::kDecodes, {}},
    {"pngsuite/interlaced", Expect::kDecodes, {}},
    {"libpng-testpngs", Expect::kDecodes, {}},
    {"libpng-testpngs/png-3", Expect::kDecodes, {}},
    {"libpng-testpngs/badpal", Expect::kEither, {}},
    {"libpng-testpngs/crashers",
     Expect::kFails,
     {{"empty_ancillary_chunks.png", Expect::kEither},
      {"huge_juNk_safe_to_copy.png", Expect::kEither},
      {"huge_juNK_unsafe_to_copy.png", Expect::kEither}}},
    {"bmpsuite/g",
     Expect::kDecodes,
     {{"pal4rle.bmp", Expect::kFails},
      {"pal8rle.bmp", Expect::kFails},
      {"pal8topdown.bmp", Expect::kFails},
      {"pal8os2.bmp", Expect::kEither}}},
    {"bmpsuite/q", Expect::kEither, {}},
    {"bmpsuite/b", Expect::kEither, {}},
    {"gif-generated",
     Expect::kDecodes,
     {{"gif-trunc-in-global-palette.gif", Expect::kFails},
      {"gif-anim-trunc-in-second-frame.gif", Expect::kFails}}},
    {"jpeg-generated",
     Expect::kDecodes,
     {{"jpeg-cmyk-adobe.jpg", Expect::kFails},
      {"jpeg-trunc-soi-only.jpg", Expect::kFails},
      {"jpeg-trunc-after-sos-header.jpg", Expect::kFails},
      {"jpeg-trunc-half-progressive.jpg", Expect::kFails},
      // the decoder asks for bytes past the end to find EOI
      {"jpeg-trunc-no-eoi.jpg", Expect::kFails}}},
    {"damaged/png", Expect::kEither, {}},
    {"damaged/bmp", Expect::kEither, {}},
    {"damaged/gif", Expect::kEither, {}},
    {"damaged/jpeg", Expect::kEither, {}},
};

// Walks each listed folder once, checking each decodable regular file against its folder's
// expectation or its own exception.
TEST(Corpus, EveryFolderDecodesOrFailsAsExpected) {
  MIRETA_NEED_CORPORA("pngsuite", "libpng-testpngs", "bmpsuite", "gif-generated", "jpeg-generated",
                      "damaged");
  const fs::path data = mireta::testing::corpora_folder();
  for (const Folder& folder : kFolders) {
    const fs::path dir = data / folder.path;
    // ASSERT ends the whole test at the first missing folder, because the later checks would only
    // repeat the failure.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      RecordedMessages rec;
      PixelImage image;
      const int result = decode_by_extension(entry.path(), image, rec.get());
      // Skipped before ++seen, so seen counts only files a decoder actually ran on.
      if (result == -100) continue;
      ++seen;
      const auto name = entry.path().filename().string();
      const auto it = folder.exceptions.find(name);
      // An exception wins over the folder default: in bmpsuite/g, pal8rle.bmp must fail and
      // pal8os2.bmp may do either, while every other file there must decode.
      const Expect expect = it == folder.exceptions.end() ? folder.expect : it->second;
      if (expect == Expect::kDecodes) {
        EXPECT_EQ(result, 0) << folder.path << "/" << name;
        // A file that should decode must also raise no message for the user, not just return 0.
        EXPECT_TRUE(rec.sink.shown.empty()) << folder.path << "/" << name;
      }
      if (expect == Expect::kFails) {
        EXPECT_NE(result, 0) << folder.path << "/" << name;
      }
      // Applies to every success, kEither included, so a decoder cannot claim success with a
      // buffer shorter than its stated width and height need.
      if (result == 0) {
        EXPECT_GE(image.pixels.size(), pixel_buffer_size(image.width, image.height)) << name;
      }
    }
    // Fails a folder in which no file reached a decoder, such as one holding only unknown
    // extensions.
    EXPECT_GT(seen, 0) << folder.path;
  }
}

// The file names place the limit between 8192 and 8193 on each side; every refusal must report
// 100091 and nothing else.
TEST(Corpus, SizeLimits) {
  MIRETA_NEED_CORPORA("size-limits");
  const fs::path data = mireta::testing::corpora_folder();
  const std::map<std::string, bool> accepted = {{"png-1x8193-too-tall.png", false},
                                                {"png-8192x8192-palette.png", true},
                                                {"bmp-8193x1-too-wide-24bit.bmp", false},
                                                {"bmp-1x8193-too-tall-24bit.bmp", false},
                                                {"gif-8193x1-too-wide.gif", false},
                                                {"gif-1x8193-too-tall.gif", false},
                                                {"jpeg-8192x8.jpg", true},
                                                {"jpeg-8x8193-too-tall.jpg", false}};
  for (const auto& [name, ok] : accepted) {
    RecordedMessages rec;
    PixelImage image;
    const int result = decode_by_extension(data / "size-limits" / name, image, rec.get());
    // Compares success with the expectation, so an accepted file that fails and a refused file
    // that decodes both count as errors.
    EXPECT_EQ(result == 0, ok) << name;
    if (!ok) {
      EXPECT_EQ(rec.numbers(), std::vector<std::uint32_t>{100091}) << name;
    }
  }
}

// giflib as the reference: the first image drawn onto the logical screen.
std::vector<std::uint32_t> giflib_first_image(const std::vector<std::uint8_t>& file, int& w,
                                              int& h) {
  // Read cursor over the file bytes, handed to giflib through UserData.
  struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
  } src{&file, 0};
  // Input callback for DGifOpen: copies at most the bytes still left and returns how many it
  // copied, so a truncated file never reads past the end of the vector.
  auto read = [](GifFileType* g, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(g->UserData);
    // pos never passes size, so the subtraction cannot wrap.
    const int take = static_cast<int>(std::min<std::size_t>(n, s->bytes->size() - s->pos));
    std::memcpy(out, s->bytes->data() + s->pos, take);
    s->pos += take;
    return take;
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&src, read, &error);
  // Any failure yields an empty vector, which GifMatchesGiflib asserts against.
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    if (gif) DGifCloseFile(gif, &error);
    return {};
  }
  w = gif->SWidth;
  h = gif->SHeight;
  // Canvas of the logical screen size, zero-filled so pixels outside the first image stay 0.
  std::vector<std::uint32_t> out(std::size_t(w) * h, 0);
  const SavedImage& im = gif->SavedImages[0];
  // The image's local colour map takes precedence over the global one.
  const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
  GraphicsControlBlock gcb{};
  // Keeps transparency off unless the first image carries a graphics control extension that sets
  // an index.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &gcb);
  for (int y = 0; y < im.ImageDesc.Height; ++y) {
    for (int x = 0; x < im.ImageDesc.Width; ++x) {
      const int px = im.ImageDesc.Left + x, py = im.ImageDesc.Top + y;
      // Clips the image to the screen, the same clipping the engine's decoder is expected to
      // apply.
      if (px >= w || py >= h) continue;
      const int index = im.RasterBits[y * im.ImageDesc.Width + x];
      // An index beyond the colour map gives opaque black.
      std::uint32_t c = 0xFF000000u;
      if (map && index < map->ColorCount) {
        const GifColorType& e = map->Colors[index];
        c |= std::uint32_t{e.Red} << 16 | std::uint32_t{e.Green} << 8 | e.Blue;
      }
      // Clears only alpha: with colour 0x00FF00 at the transparent index, 0xFF00FF00 becomes
      // 0x0000FF00.
      if (index == gcb.TransparentColor) c &= 0x00FFFFFFu;
      out[std::size_t(py) * w + px] = c;
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

// Compares every pixel of the engine's first frame with the giflib reference.
TEST(Corpus, GifMatchesGiflib) {
  MIRETA_NEED_CORPORA("gif-generated");
  int compared = 0;
  for (const auto& entry :
       fs::directory_iterator(mireta::testing::corpora_folder() / "gif-generated")) {
    const auto name = entry.path().filename().string();
    // Files with "trunc" in the name are skipped because kFolders lists them as files that must
    // fail.
    if (name.find("trunc") != std::string::npos) continue;
    const auto bytes = read_all(entry.path());
    int w = 0, h = 0;
    const auto expected = giflib_first_image(bytes, w, h);
    ASSERT_FALSE(expected.empty()) << name;
    RecordedMessages rec;
    PixelImage image;
    ASSERT_EQ(decode_gif(bytes, image, name, rec.get()), 0) << name;
    // The engine's picture must have the logical screen's size, not the first image's.
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        mismatches += image.pixel(x, y) != expected[std::size_t(y) * w + x];
    EXPECT_EQ(mismatches, 0) << name;
    ++compared;
  }
  // Guards against a nearly empty folder passing with only a few comparisons.
  EXPECT_GE(compared, 10);
}

// The file holds more frames than kMaxGifFrames; it must still decode, with only the first
// kMaxGifFrames kept.
TEST(Corpus, GifKeepsAtMost8192Frames) {
  MIRETA_NEED_CORPORA("gif-generated");
  RecordedMessages rec;
  PixelImage image;
  ASSERT_EQ(decode_gif(read_all(mireta::testing::corpora_folder() /
                                "gif-generated/gif-anim-8202-frames.gif"),
                       image, "a", rec.get()),
            0);
  EXPECT_EQ(image.gif_frames->frames.size(), kMaxGifFrames);
}

}  // namespace
}  // namespace mireta::image
