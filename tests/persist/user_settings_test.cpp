// qscfg.dat words and the qssfs.dat save-location mode.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "persist/settings_words.h"
#include "persist/user_settings.h"
#include "platform/temp_folder.h"

namespace mireta::persist {
namespace {

using testing::settings_bytes;

// One table row: which of the 32 words to set, the value written there, a getter that turns the
// parsed field into an int, and the int the parse must yield.
struct WordCase {
  int word;
  std::int32_t value;
  std::function<int(const UserSettings&)> field;
  int expected;
};

// Lets the bool fields share the int getter and the int comparison in WordCase.
int as_int(bool b) {
  return b ? 1 : 0;
}

// Each row parses a buffer that is zero except for one word, so the result shows only that word's
// mapping. For example, word 7 maps 0, 1, 2, 3 to 1, 2, 3, 0, and anything else (4, -1) falls back
// to 1. Word 4 turns 0 into a worker limit of 1 and any other value (1 or -5) into 4. Word 6 is
// inverted: only 1 clears change_resolution.
TEST(UserSettings, EachWordTakesItsListedValuesOnly) {
  auto movie = [](const UserSettings& s) { return s.movie_backend; };
  auto word1 = [](const UserSettings& s) { return s.word1; };
  auto mmx = [](const UserSettings& s) { return as_int(s.use_mmx); };
  auto sse2 = [](const UserSettings& s) { return as_int(s.use_sse2); };
  auto workers = [](const UserSettings& s) { return s.worker_limit; };
  auto word5 = [](const UserSettings& s) { return s.word5; };
  auto resolution = [](const UserSettings& s) { return as_int(s.change_resolution); };
  auto scale = [](const UserSettings& s) { return s.scale_mode; };
  auto double_click = [](const UserSettings& s) {
    return as_int(s.title_double_click_full_screen);
  };
  auto preference = [](const UserSettings& s) { return s.script_preference; };
  auto vertex = [](const UserSettings& s) { return as_int(s.software_vertex_processing); };
  auto textures = [](const UserSettings& s) { return as_int(s.textures_16bit); };
  auto dither = [](const UserSettings& s) { return as_int(s.dithering); };
  auto word15 = [](const UserSettings& s) { return s.word15; };
  auto composition = [](const UserSettings& s) { return as_int(s.composition_off); };
  const WordCase cases[] = {
      {0, 0, movie, 0},        {0, 1, movie, 1},        {0, 2, movie, 1},
      {1, 0, word1, 0},        {1, 1, word1, 1},        {1, -1, word1, 1},
      {2, 0, mmx, 0},          {2, 1, mmx, 1},          {2, 2, mmx, 1},
      {3, 0, sse2, 0},         {3, 1, sse2, 1},         {3, 7, sse2, 1},
      {4, 0, workers, 1},      {4, 1, workers, 4},      {4, -5, workers, 4},
      {5, 0, word5, 0},        {5, 1, word5, 1},        {5, 2, word5, 0},
      {6, 0, resolution, 1},   {6, 1, resolution, 0},   {6, 2, resolution, 1},
      {7, 0, scale, 1},        {7, 1, scale, 2},        {7, 2, scale, 3},
      {7, 3, scale, 0},        {7, 4, scale, 1},        {7, -1, scale, 1},
      {9, 0, double_click, 0}, {9, 1, double_click, 1}, {9, 2, double_click, 0},
      {10, 0, preference, 0},  {10, 1, preference, 1},  {10, 2, preference, 0},
      {12, 0, vertex, 0},      {12, 1, vertex, 1},      {12, 2, vertex, 0},
      {13, 0, textures, 0},    {13, 1, textures, 1},    {13, 2, textures, 0},
      {14, 0, dither, 0},      {14, 1, dither, 1},      {14, 2, dither, 1},
      {15, 0, word15, 0},      {15, 1, word15, 1},      {15, 2, word15, 2},
      {15, 3, word15, 0},      {22, 0, composition, 0}, {22, 1, composition, 1},
      {22, 2, composition, 0},
  };
  // A fresh buffer for each row keeps one row's value from leaking into the next.
  for (const auto& c : cases) {
    std::vector<std::int32_t> words(32, 0);
    words[static_cast<std::size_t>(c.word)] = c.value;
    // The streamed word and value name the failing row, since all rows share one EXPECT.
    EXPECT_EQ(c.field(parse_user_settings(settings_bytes(words))), c.expected)
        << "word " << c.word << " = " << c.value;
  }
}

// A value of word 8 and the four drawing fields that value must produce.
struct DrawingCase {
  std::int32_t word8;
  int quality;
  bool bilinear;
  bool configured;
  bool in_use_cleared;
};

// Word 8 picks a row. 0 gives quality 3 and 1 gives quality 2, both configured and bilinear. 2
// gives quality 1, unconfigured, with the in-use flag cleared. 3 also turns bilinear off. 4 is
// outside the table and yields quality 0, bilinear on and unconfigured, the same values the
// no-file test expects.
TEST(UserSettings, DrawingMethodRows) {
  const DrawingCase cases[] = {
      {0, 3, true, true, false},  {1, 2, true, true, false}, {2, 1, true, false, true},
      {3, 0, false, false, true}, {4, 0, true, false, true},  // invalid keeps the "no file" row
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> words(32, 0);
    words[8] = c.word8;
    UserSettings s = parse_user_settings(settings_bytes(words));
    EXPECT_EQ(s.gpu_quality, c.quality) << c.word8;
    EXPECT_EQ(s.bilinear, c.bilinear) << c.word8;
    EXPECT_EQ(s.gpu_configured, c.configured) << c.word8;
    EXPECT_EQ(s.gpu_in_use_cleared, c.in_use_cleared) << c.word8;
  }
}

// With an empty folder there is nothing to read, so every checked field keeps its default. A tile
// limit width of 0 stands for no limit.
TEST(UserSettings, NoFileKeepsDefaultsAndNoTileLimit) {
  testing::TempFolder folder;
  UserSettings s = read_user_settings(folder.path());
  EXPECT_FALSE(s.file_read);
  EXPECT_EQ(s.tile_limit_width, 0);
  EXPECT_EQ(s.gpu_quality, 0);
  EXPECT_TRUE(s.bilinear);
  EXPECT_FALSE(s.gpu_configured);
  EXPECT_TRUE(s.dithering);
  EXPECT_EQ(s.scale_mode, 1);
}

// The file is written under an upper-case name and still found. Merely reading it sets the 512×256
// tile limit, even though word 8 = 2 leaves the GPU unconfigured.
TEST(UserSettings, FileSetsTheTileLimitAndIsFoundInAnyCase) {
  testing::TempFolder folder;
  std::vector<std::int32_t> words(32, 0);
  words[8] = 2;
  testing::write_bytes(folder / "QSCFG.DAT", settings_bytes(words));
  UserSettings s = read_user_settings(folder.path());
  EXPECT_TRUE(s.file_read);
  EXPECT_EQ(s.tile_limit_width, 512);
  EXPECT_EQ(s.tile_limit_height, 256);
  EXPECT_FALSE(s.gpu_configured);
  EXPECT_TRUE(s.bilinear);
}

// Words are four bytes each, so a 40-byte file holds words 0–9 only. Word 14 would start at byte
// 56 and reads as zero, which turns dithering off even though every written word is 1.
TEST(UserSettings, ShortFileReadsMissingWordsAsZero) {
  testing::TempFolder folder;
  std::vector<std::int32_t> words(32, 1);
  testing::write_bytes(folder / "qscfg.dat", settings_bytes(words, 40));
  UserSettings s = read_user_settings(folder.path());
  EXPECT_FALSE(s.dithering);      // word 14 lies past the end
  EXPECT_EQ(s.movie_backend, 1);  // word 0 was read
}

// Values 0–3 in word 21 are the mode itself; any other value gives mode 0.
TEST(SaveLocationMode, Word21) {
  const std::pair<std::int32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
  for (auto [value, mode] : cases) {
    std::vector<std::int32_t> words(32, 0);
    words[21] = value;
    EXPECT_EQ(parse_save_location_mode(settings_bytes(words)), mode) << value;
  }
  // Every word is 3, but cutting at 84 bytes drops word 21 (bytes 84–87), so the mode is 0 rather
  // than 3.
  std::vector<std::int32_t> words(32, 3);
  EXPECT_EQ(parse_save_location_mode(settings_bytes(words, 84)), 0);  // word 21 missing
  // Without qssfs.dat the mode is 0; once the full buffer is written, its word 21 = 3 is read
  // back.
  testing::TempFolder folder;
  EXPECT_EQ(read_save_location_mode(folder.path()), 0);
  testing::write_bytes(folder / "qssfs.dat", settings_bytes(words));
  EXPECT_EQ(read_save_location_mode(folder.path()), 3);
}

}  // namespace
}  // namespace mireta::persist
