// The order in which extensions are tried for script names without one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mireta::resource {

struct ExtensionOrder {
  std::vector<std::string_view> image;  // e.g. ".png", ".bmp", ...
  std::vector<std::string_view> sound;  // e.g. ".ogg", ".wav"
};

// From the configuration's codes: images 1 ".png", 2 ".bmp", 3 ".jpg",
// 4 ".gif", 5 ".psb"; sounds 1 ".ogg", 2 ".wav"; other codes are skipped.
// A list without any valid code gets the built-in order (".bmp", ".png",
// ".jpg", ".gif" and ".wav", ".ogg").
ExtensionOrder extension_order_from_codes(std::span<const std::uint8_t> image_codes,
                                          std::span<const std::uint8_t> sound_codes);

// The built-in order, used until the configuration is read.
ExtensionOrder default_extension_order();

}  // namespace mireta::resource
