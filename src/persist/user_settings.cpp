/*
 * Turns the two 32-word settings files into values. words_of pads or cuts the bytes to 128 and
 * reads 32 words; each parse function then range-checks the words it uses and applies them, so an
 * out-of-range word keeps its default. The read functions fall back to defaults when the file is
 * missing, not a regular file or unreadable.
 */
#include "persist/user_settings.h"

#include <array>
#include <optional>
#include <vector>

#include "base/byte_reader.h"
#include "platform/files.h"

namespace mireta::persist {

namespace {

using Words = std::array<std::int32_t, kSettingsWords>;

// Bytes past 128 are ignored, and a short file reads as zeros in its missing bytes. A 10-byte file
// gives words 0 and 1 whole, word 2 from two real bytes and two zeros, and zero for every later
// word.
Words words_of(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, kSettingsWords * 4> padded{};
  for (std::size_t i = 0; i < bytes.size() && i < padded.size(); ++i) padded[i] = bytes[i];
  ByteReader reader(padded);
  Words words{};
  for (std::int32_t& w : words) w = reader.i32();
  return words;
}

bool in_range(std::int32_t v, std::int32_t low, std::int32_t high) {
  return v >= low && v <= high;
}

void apply_drawing_method(UserSettings& s, std::int32_t word) {
  struct Row {
    int quality;
    bool bilinear;
    bool configured;
    bool in_use_cleared;
  };
  static constexpr std::array<Row, 4> kRows{{
      {3, true, true, false},
      {2, true, true, false},
      {1, true, false, true},
      {0, false, false, true},
  }};
  // A word outside 0-3 changes none of the five fields, so drawing_method stays -1.
  if (!in_range(word, 0, 3)) return;
  const Row& row = kRows[static_cast<std::size_t>(word)];
  s.drawing_method = word;
  s.gpu_quality = row.quality;
  s.bilinear = row.bilinear;
  s.gpu_configured = row.configured;
  s.gpu_in_use_cleared = row.in_use_cleared;
}

// Sets `field` from a 0/1 word; other values keep the default.
void apply_flag(bool& field, std::int32_t word, bool value_for_one) {
  // With value_for_one false, as for change_resolution, word 1 stores false and word 0 stores
  // true.
  if (in_range(word, 0, 1)) field = (word == 1) == value_for_one;
}

void apply_int(int& field, std::int32_t word, std::int32_t high) {
  if (in_range(word, 0, high)) field = word;
}

std::optional<std::vector<std::uint8_t>> read_settings_file(const std::string& folder,
                                                            const char* name) {
  auto path = platform::resolve_path(folder, name);
  if (!path || !platform::is_regular_file(*path)) return std::nullopt;
  platform::ReadResult result = platform::read_file(*path);
  if (result.status != platform::ReadStatus::kOk) return std::nullopt;
  return std::move(result.bytes);
}

}  // namespace

UserSettings parse_user_settings(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<int, 4> kScaleModes{1, 2, 3, 0};
  Words w = words_of(bytes);
  UserSettings s;
  s.file_read = true;
  apply_int(s.movie_backend, w[0], 1);
  apply_int(s.word1, w[1], 1);
  apply_flag(s.use_mmx, w[2], true);
  apply_flag(s.use_sse2, w[3], true);
  // Any nonzero word, even an out-of-range one, gives 4 workers.
  s.worker_limit = w[4] == 0 ? 1 : 4;
  apply_int(s.word5, w[5], 1);
  apply_flag(s.change_resolution, w[6], false);
  // The table shifts the mode: word 0 gives 1, and word 3 gives 0.
  if (in_range(w[7], 0, 3)) s.scale_mode = kScaleModes[static_cast<std::size_t>(w[7])];
  apply_drawing_method(s, w[8]);
  apply_flag(s.title_double_click_full_screen, w[9], true);
  apply_int(s.script_preference, w[10], 1);
  apply_flag(s.software_vertex_processing, w[12], true);
  apply_flag(s.textures_16bit, w[13], true);
  apply_flag(s.dithering, w[14], true);
  apply_int(s.word15, w[15], 2);
  apply_flag(s.composition_off, w[22], true);
  // These limits are set on every parse, whatever the words hold.
  s.tile_limit_width = 512;
  s.tile_limit_height = 256;
  return s;
}

UserSettings read_user_settings(const std::string& executable_folder) {
  auto bytes = read_settings_file(executable_folder, "qscfg.dat");
  return bytes ? parse_user_settings(*bytes) : UserSettings{};
}

int parse_save_location_mode(std::span<const std::uint8_t> bytes) {
  // Only word 21 matters here, and out-of-range values fall back to 0.
  std::int32_t mode = words_of(bytes)[21];
  return in_range(mode, 0, 3) ? mode : 0;
}

int read_save_location_mode(const std::string& executable_folder) {
  auto bytes = read_settings_file(executable_folder, "qssfs.dat");
  return bytes ? parse_save_location_mode(*bytes) : 0;
}

}  // namespace mireta::persist
