// The user settings file qscfg.dat and the save-location file qssfs.dat,
// both 32 little-endian int32 words written by the separate settings program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mireta::persist {

inline constexpr std::size_t kSettingsWords = 32;

// Every value starts at its built-in default (the values without the file).
struct UserSettings {
  bool file_read = false;
  int movie_backend = 1;                        // word 0: 1 DirectShow-style player, 0 MCI-style
  int word1 = 1;                                // word 1: kept, unused
  bool use_mmx = true;                          // word 2
  bool use_sse2 = true;                         // word 3
  int worker_limit = 4;                         // word 4: 0 -> 1 worker
  int word5 = 0;                                // word 5: kept, unused
  bool change_resolution = true;                // word 6: 0 on, 1 off
  int scale_mode = 1;                           // word 7: 0 -> 1, 1 -> 2, 2 -> 3, 3 -> 0
  int drawing_method = -1;                      // word 8 as applied; -1 when not applied
  int gpu_quality = 0;                          // from word 8
  bool bilinear = true;                         // from word 8
  bool gpu_configured = false;                  // from word 8
  bool gpu_in_use_cleared = true;               // word 8: GPU-in-use becomes 0 (else unchanged)
  bool title_double_click_full_screen = false;  // word 9
  int script_preference = 0;                    // word 10: system integer 121
  bool software_vertex_processing = false;      // word 12
  bool textures_16bit = false;                  // word 13
  bool dithering = true;                        // word 14
  int word15 = 0;                               // word 15: kept, unused
  bool composition_off = false;                 // word 22
  int tile_limit_width = 0;                     // 512 x 256 once the file was read; 0 = no limit
  int tile_limit_height = 0;
};

// Settings from the bytes of a qscfg.dat that was read (short -> missing words 0).
UserSettings parse_user_settings(std::span<const std::uint8_t> bytes);
// Reads qscfg.dat from the (native) executable folder; defaults without it.
UserSettings read_user_settings(const std::string& executable_folder);

// Save-location mode from the bytes of qssfs.dat: word 21 when 0-3, else 0.
int parse_save_location_mode(std::span<const std::uint8_t> bytes);
// Reads qssfs.dat from the (native) executable folder; 0 without it.
int read_save_location_mode(const std::string& executable_folder);

}  // namespace mireta::persist
