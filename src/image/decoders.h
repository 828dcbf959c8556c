// Picture decoders over a file's bytes. Each returns 0 on success and
// non-zero on failure, after reporting what the engine reports for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/gif_decoder.h"
#include "image/pixel_image.h"

namespace mireta {
class Messages;
}

namespace mireta::image {

int decode_bmp(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages);
int decode_png(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages);
// The caller raises 100210 on failure.
int decode_jpeg(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
                Messages& messages);
// `workers` 2 or more inflates the two parts of a compressed file at once.
int decode_qcg(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages, int workers);
// Takes the size, then refuses the picture (100220).
int probe_psd(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
              Messages& messages);

}  // namespace mireta::image
