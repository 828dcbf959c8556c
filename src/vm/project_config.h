// qscfg.qbn: the project configuration (screen size, title, run-time switches).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/messages.h"

namespace mireta::vm {

struct ProjectConfig {
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  bool show_on_first_frame = false;
  std::array<std::uint8_t, 5> image_order{};  // extension order codes
  std::array<std::uint8_t, 2> sound_order{};
  bool frame_thread = false;
  std::uint8_t debug_mode = 0;
  std::uint8_t sound_mode = 0;  // 0 off, 1 on, 2 required
  std::uint8_t window_frame = 0;
  std::uint8_t window_creation = 0;
  std::array<std::uint32_t, 3> stored_switches{};  // kept, never used
  std::string title;                               // CP932, never empty
  std::int32_t texture_width = 0;
  std::int32_t texture_height = 0;
};

struct DesktopSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The smallest of 256, 512, 1024, 2048 not below `size`, else 4096.
std::int32_t texture_size_for(std::int32_t size);

// A 0 x 0 screen takes the desktop's size.
std::optional<ProjectConfig> parse_project_config(std::span<const std::uint8_t> file,
                                                  DesktopSize desktop, Messages& messages);

}  // namespace mireta::vm
