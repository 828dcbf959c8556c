/*
 * Builds the image and sound extension search lists from code bytes, where each code is a 1-based
 * index into its table. When no code is usable, a fixed fallback order is used instead.
 */
#include "resource/extension_order.h"

#include <array>

namespace mireta::resource {

namespace {

constexpr std::array<std::string_view, 5> kImageByCode{".png", ".bmp", ".jpg", ".gif", ".psb"};
constexpr std::array<std::string_view, 2> kSoundByCode{".ogg", ".wav"};
constexpr std::array<std::string_view, 4> kDefaultImages{".bmp", ".png", ".jpg", ".gif"};
constexpr std::array<std::string_view, 2> kDefaultSounds{".wav", ".ogg"};

template <std::size_t N, std::size_t M>
std::vector<std::string_view> from_codes(std::span<const std::uint8_t> codes,
                                         const std::array<std::string_view, N>& by_code,
                                         const std::array<std::string_view, M>& fallback) {
  std::vector<std::string_view> out;
  for (std::uint8_t code : codes) {
    // Codes of 0 or above N are skipped and duplicates are kept; e.g. image codes {2, 9, 1} give
    // .bmp then .png.
    if (code >= 1 && code <= N) out.push_back(by_code[code - 1]);
  }
  if (out.empty()) out.assign(fallback.begin(), fallback.end());
  return out;
}

}  // namespace

ExtensionOrder extension_order_from_codes(std::span<const std::uint8_t> image_codes,
                                          std::span<const std::uint8_t> sound_codes) {
  return ExtensionOrder{from_codes(image_codes, kImageByCode, kDefaultImages),
                        from_codes(sound_codes, kSoundByCode, kDefaultSounds)};
}

ExtensionOrder default_extension_order() {
  // Empty spans yield both fallback lists.
  return extension_order_from_codes({}, {});
}

}  // namespace mireta::resource
