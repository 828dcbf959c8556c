// Start-up helpers: the appended block and its preview picture, the
// screen-saver arguments, the OS code and the command-line table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/command_line_table.h"
#include "engine/os_code.h"
#include "engine/screensaver.h"
#include "platform/files.h"
#include "resource/appended_block.h"

namespace mireta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Length of the fake executable in front of the appended block, and the built length passed to
// read_appended_block.
constexpr std::uint32_t kBuilt = 100;

// Byte i is i * 7 + 1 modulo 256, so neighbouring bytes differ and a swapped row or channel shows
// up in a comparison.
PreviewPicture sample_picture(std::uint32_t width, std::uint32_t height) {
  PreviewPicture p{width, height, {}};
  for (std::uint32_t i = 0; i < width * height * 3; ++i)
    p.bgr.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return p;
}

// Executable bytes, then the appended block with a preview only for a screen saver, then a 32-byte
// archive.
Bytes packaged(bool saver) {
  Bytes exe(kBuilt, 'E');
  Bytes archive(32, 'A');
  Bytes preview = saver ? encode_preview_bitmap(sample_picture(2, 3)) : Bytes{};
  return append_block(exe, preview, archive);
}

// Writes v low byte first, overwriting a header field in place.
void put_u32_at(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The block header is 16 bytes, so the preview starts there; inside it, offsets 18 and 22 hold
// width and height.
constexpr std::size_t kPreviewAt = kBuilt + 16;

TEST(AppendedBlock, Classifier) {
  using S = AppendedBlockStatus;
  struct Case {
    const char* name;
    std::uint32_t built;
    std::function<Bytes()> file;
    S status;
    bool saver;
    bool preview_ok;
  };
  // Only a zero built length gives kMissingBuiltLength; a built length of 4, a file no longer than
  // the built length, a damaged magic byte or a header cut to 10 bytes give kNotPackaged.
  const Case cases[] = {
      {"built length 0", 0, [] { return packaged(false); }, S::kMissingBuiltLength, false, false},
      {"built length 4", 4,
       [] {
         Bytes b(4, 'E');
         Bytes whole = append_block(b, {}, Bytes(8, 'A'));
         return whole;
       },
       S::kNotPackaged, false, false},
      {"size equals built length", kBuilt, [] { return Bytes(kBuilt, 'E'); }, S::kNotPackaged,
       false, false},
      {"empty file", kBuilt, [] { return Bytes{}; }, S::kNotPackaged, false, false},
      {"magic missing", kBuilt,
       [] {
         Bytes b = packaged(false);
         b[kBuilt + 3] = 'X';
         return b;
       },
       S::kNotPackaged, false, false},
      {"header cut short", kBuilt,
       [] {
         Bytes b = packaged(false);
         b.resize(kBuilt + 10);
         return b;
       },
       S::kNotPackaged, false, false},
      {"packaged, no saver", kBuilt, [] { return packaged(false); }, S::kPackaged, false, false},
      {"packaged saver", kBuilt, [] { return packaged(true); }, S::kPackaged, true, true},
      {"archive at the end", kBuilt,
       [] {
         Bytes b = packaged(false);
         // The field at kBuilt + 4 is set to reach exactly the end of the file; this case and
         // 0xFFFFFFFF both give kArchiveOutOfRange.
         put_u32_at(b, kBuilt + 4, static_cast<std::uint32_t>(b.size() - kBuilt));
         return b;
       },
       S::kArchiveOutOfRange, false, false},
      {"archive far past the end", kBuilt,
       [] {
         Bytes b = packaged(false);
         put_u32_at(b, kBuilt + 4, 0xFFFFFFFF);
         return b;
       },
       S::kArchiveOutOfRange, false, false},
      {"preview shorter than its header", kBuilt,
       [] {
         // From here on the preview is damaged but the file stays kPackaged and a screen saver,
         // and only preview_in_range turns false.
         Bytes b = packaged(true);
         // A preview length of 53 is one byte short of the 54-byte picture header.
         put_u32_at(b, kBuilt + 8, 53);
         return b;
       },
       S::kPackaged, true, false},
      {"preview shorter than its pixels", kBuilt,
       [] {
         Bytes b = packaged(true);
         // Width 3 with height 3 asks for 27 pixel bytes while only 18 are stored.
         put_u32_at(b, kPreviewAt + 18, 3);
         return b;
       },
       S::kPackaged, true, false},
      {"preview longer than the file", kBuilt,
       [] {
         Bytes b = packaged(true);
         // The preview length is set one byte beyond everything after the 16-byte header.
         put_u32_at(b, kBuilt + 8, static_cast<std::uint32_t>(b.size() - kBuilt - 16 + 1));
         return b;
       },
       S::kPackaged, true, false},
      {"preview width 0", kBuilt,
       [] {
         Bytes b = packaged(true);
         put_u32_at(b, kPreviewAt + 18, 0);
         return b;
       },
       S::kPackaged, true, false},
      {"preview height 0", kBuilt,
       [] {
         Bytes b = packaged(true);
         put_u32_at(b, kPreviewAt + 22, 0);
         return b;
       },
       S::kPackaged, true, false},
      {"preview height negative", kBuilt,
       [] {
         Bytes b = packaged(true);
         // The value is -3 stored as a 32-bit two's-complement number, and a negative height is
         // refused.
         put_u32_at(b, kPreviewAt + 22, static_cast<std::uint32_t>(-3));
         return b;
       },
       S::kPackaged, true, false},
      {"preview width 8193", kBuilt,
       [] {
         Bytes b = packaged(true);
         put_u32_at(b, kPreviewAt + 18, 8193);
         return b;
       },
       S::kPackaged, true, false},
  };
  for (const Case& c : cases) {
    platform::MemoryFile file(c.file());
    AppendedBlock block = read_appended_block(c.built, file);
    EXPECT_EQ(block.status, c.status) << c.name;
    EXPECT_EQ(block.screen_saver, c.saver) << c.name;
    EXPECT_EQ(block.preview_in_range, c.preview_ok) << c.name;
  }
}

TEST(AppendedBlock, ArchivePositionFollowsThePreview) {
  platform::MemoryFile plain(packaged(false));
  // With no preview the archive starts right after the header: 100 + 16 = 116.
  EXPECT_EQ(read_appended_block(kBuilt, plain).archive_position, kBuilt + 16u);
  platform::MemoryFile saver(packaged(true));
  AppendedBlock block = read_appended_block(kBuilt, saver);
  // A 2x3 picture is the 54-byte header plus 6 pixels of 3 bytes, 72 in all, so the archive sits
  // at 100 + 16 + 72 = 188.
  EXPECT_EQ(block.preview_length, 54u + 2 * 3 * 3);
  EXPECT_EQ(block.archive_position, kBuilt + 16u + block.preview_length);
  Bytes archive(32, 'A');
  Bytes tail(archive.size());
  // Reading 32 bytes at archive_position returns the archive exactly, so the position matches the
  // real layout.
  ASSERT_TRUE(saver.read_at(block.archive_position, tail));
  EXPECT_EQ(tail, archive);
}

TEST(PreviewBitmap, RoundTripKeepsRowsTopDown) {
  PreviewPicture picture = sample_picture(3, 2);
  Bytes file = encode_preview_bitmap(picture);
  // A 3x2 picture is 54 header bytes plus two rows of 9 pixel bytes.
  ASSERT_EQ(file.size(), 54u + 18);
  // The first stored row is the bottom one.
  EXPECT_EQ(file[54], picture.bgr[9]);
  std::optional<PreviewPicture> decoded = decode_preview_bitmap(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->height, 2u);
  // Decoding puts the rows back top-down, so the bytes equal the original picture.
  EXPECT_EQ(decoded->bgr, picture.bgr);
}

TEST(PreviewBitmap, BadPicturesAreRefused) {
  // The 2x2 picture is 54 + 12 = 66 bytes; the cases cut one pixel byte, cut into the header, or
  // claim 8192x8192 pixels over 12 stored bytes.
  Bytes good = encode_preview_bitmap(sample_picture(2, 2));
  Bytes short_pixels(good.begin(), good.end() - 1);
  Bytes short_header(good.begin(), good.begin() + 53);
  Bytes huge = good;
  put_u32_at(huge, 18, 8192);
  put_u32_at(huge, 22, 8192);
  for (const Bytes* b : {&short_pixels, &short_header, &huge}) {
    EXPECT_FALSE(decode_preview_bitmap(*b));
  }
}

TEST(PreviewBitmap, LoadPreviewFromTheExecutable) {
  platform::MemoryFile saver(packaged(true));
  // load_preview reads the preview out of the executable through the built length.
  std::optional<PreviewPicture> picture = load_preview(kBuilt, saver);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bgr, sample_picture(2, 3).bgr);
  Bytes damaged = packaged(true);
  // Height 50 asks for far more pixel bytes than stored, so no picture comes back, and a file
  // without a preview gives none either.
  put_u32_at(damaged, kPreviewAt + 22, 50);
  platform::MemoryFile bad(damaged);
  EXPECT_FALSE(load_preview(kBuilt, bad));
  platform::MemoryFile plain(packaged(false));
  EXPECT_FALSE(load_preview(kBuilt, plain));
}

TEST(ScreenSaver, ArgumentRule) {
  using A = ScreenSaverAction;
  struct Case {
    std::vector<std::string> args;
    A action;
    std::uint32_t window;
  };
  // Each list follows the program name. /p or -P with a window number from 1 to 4294967295
  // previews; zero, overflow, trailing letters, a sign or an empty number ends at once. /a with
  // one value ends at once. /c alone, /c:1234 or no arguments shows the info box. Other counts and
  // other options start normally.
  const Case cases[] = {
      {{"/p", "123"}, A::kPreview, 123},
      {{"-P", "123"}, A::kPreview, 123},
      {{"/p", "4294967295"}, A::kPreview, 4294967295u},
      {{"/p", "4294967296"}, A::kEndNow, 0},
      {{"/p", "0"}, A::kEndNow, 0},
      {{"/p", "12x"}, A::kEndNow, 0},
      {{"/p", "-5"}, A::kEndNow, 0},
      {{"/p", ""}, A::kEndNow, 0},
      {{"/p"}, A::kStartNormally, 0},
      {{"/a", "x"}, A::kEndNow, 0},
      {{"/A", "x"}, A::kEndNow, 0},
      {{"/a", "x", "y"}, A::kStartNormally, 0},
      {{"/c"}, A::kShowInfoBox, 0},
      {{"/c:1234"}, A::kShowInfoBox, 0},
      {{"/c", "x"}, A::kStartNormally, 0},
      {{}, A::kShowInfoBox, 0},
      {{"/"}, A::kStartNormally, 0},
      {{"/s"}, A::kStartNormally, 0},
      {{"c"}, A::kStartNormally, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> line = {"game"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    // The rule reads arguments through the command-line table, so it sees at most eight.
    ScreenSaverStart start = screen_saver_start(make_command_line_table(line));
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(start.action, c.action) << shown << " count " << c.args.size();
    EXPECT_EQ(start.preview_window, c.window) << shown;
  }
}

TEST(OsCode, BuildTable) {
  // Neighbours of listed builds such as 2212, 5999 and 6003 give 255, as do 0 and 65535, so those
  // places are not covered by a wide range.
  const std::pair<std::uint16_t, std::uint8_t> cases[] = {
      {950, 1},   {1111, 2},  {1212, 3},  {1214, 4},   {1057, 12}, {1381, 13},   {1998, 20},
      {2222, 21}, {3000, 30}, {2195, 40}, {2211, 45},  {2223, 45}, {2239, 45},   {2247, 45},
      {2250, 45}, {2257, 45}, {2600, 50}, {3790, 60},  {5219, 65}, {5743, 65},   {5999, 255},
      {6000, 70}, {6001, 70}, {6002, 70}, {6003, 255}, {6801, 80}, {7600, 80},   {8158, 90},
      {9200, 90}, {9374, 91}, {9600, 91}, {2212, 255}, {0, 255},   {65535, 255},
  };
  for (const auto& [build, code] : cases) EXPECT_EQ(os_code_from_build(build), code) << build;
  // A missing build number also gives 255.
  EXPECT_EQ(os_code_from_build(std::nullopt), 255);
}

TEST(OsCode, OldSystemsRefuseStart) {
  // Codes 1 to 19 refuse to start; 0, 20 and 255 do not.
  EXPECT_FALSE(os_refuses_start(0));
  EXPECT_TRUE(os_refuses_start(1));
  EXPECT_TRUE(os_refuses_start(13));
  EXPECT_TRUE(os_refuses_start(19));
  EXPECT_FALSE(os_refuses_start(20));
  EXPECT_FALSE(os_refuses_start(255));
}

TEST(CommandLineTable, KeepsEightArgumentsAndPadsWithEmptyStrings) {
  std::vector<std::string> line = {"game"};
  // Ten arguments follow the program name, but the table keeps eight, and index 8 is the eighth
  // argument because index 0 is the program name.
  for (int i = 1; i <= 10; ++i) line.push_back("a" + std::to_string(i));
  CommandLineTable full = make_command_line_table(line);
  EXPECT_EQ(full.count, 8u);
  EXPECT_EQ(full.argument(8), "a8");

  CommandLineTable bare = make_command_line_table({"game"});
  EXPECT_EQ(bare.count, 0u);
  EXPECT_EQ(bare.argument(0), "game");
  // Indexes past the count read as empty strings.
  EXPECT_EQ(bare.argument(1), "");

  CommandLineTable empty = make_command_line_table({});
  EXPECT_EQ(empty.count, 0u);
}

TEST(CommandLineTable, OptionsAreCaseBlind) {
  // Matching ignores letter case but needs the whole word with its slash, so "/info2" and "-info"
  // name no option.
  const std::pair<const char*, CommandLineOption> cases[] = {
      {"/qscfg", CommandLineOption::kSettingsTool}, {"/QSCfg", CommandLineOption::kSettingsTool},
      {"/info", CommandLineOption::kInfo},          {"/INFO", CommandLineOption::kInfo},
      {"/info2", CommandLineOption::kNone},         {"", CommandLineOption::kNone},
      {"-info", CommandLineOption::kNone},
  };
  for (const auto& [arg, option] : cases) EXPECT_EQ(option_from_argument(arg), option) << arg;
}

}  // namespace
}  // namespace mireta
