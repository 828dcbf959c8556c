// The engine's GIF decoder (GIF87a/89a): every image is recorded, the first
// one is drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/pixel_image.h"

namespace mireta::image {

struct GifFrame {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  std::uint8_t disposal = 0;
  std::uint8_t transparent = 0;  // transparency flag
  std::uint16_t delay = 0;
  std::uint8_t transparent_index = 0;
  std::int32_t loop_count = 1;
  std::vector<std::uint32_t> palette;  // 0xFFRRGGBB entries in effect
  std::vector<std::uint8_t> indices;   // width x height colour indices
};

struct GifFrameTable {
  std::vector<GifFrame> frames;
  std::size_t index_bytes = 0;  // colour indices held by all frames
};

inline constexpr std::size_t kMaxGifFrames = 8192;
// Frames are at most 8192 x 8192; all recorded frames together hold at most
// as many indices as one picture of the largest size.
inline constexpr std::size_t kMaxGifIndexBytes = std::size_t{8192} * 8192;

// 0 success; non-zero failure (100091 reported for oversize; the caller adds 100215).
int decode_gif(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages);

}  // namespace mireta::image
