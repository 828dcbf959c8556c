// GIF LZW decoding (variable code width up to 12 bits).
#pragma once

#include <cstdint>
#include <span>

namespace mireta::image {

// Decodes `data` (the image's sub-blocks joined) into `out`, stopping when
// `out` is full or at the end code. False on a code the table cannot hold
// or a minimum code size outside 1-11. Pixels not reached stay as they were.
bool lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::span<std::uint8_t> out);

}  // namespace mireta::image
