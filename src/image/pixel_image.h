// The in-memory picture every layer holds: 32-bit B,G,R,A pixels, straight
// alpha, rows top-down without padding.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace mireta {
class Messages;
}

namespace mireta::image {

inline constexpr std::int32_t kMaxImageSide = 8192;
inline constexpr std::uint32_t kTransparentPixel = 0x00808080;

struct GifFrameTable;  // decoded GIF image records (gif_decoder.h)

struct PixelImage {
  PixelImage();
  ~PixelImage();
  PixelImage(PixelImage&&) noexcept;
  PixelImage& operator=(PixelImage&&) noexcept;

  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint8_t per_pixel_alpha = 0;
  // 4 x width x (height + 1) + 4 bytes: a spare row and a spare pixel that
  // filters and blend routines may read.
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<GifFrameTable> gif_frames;

  std::uint8_t* row(std::int32_t y) { return pixels.data() + std::size_t{4} * width * y; }
  const std::uint8_t* row(std::int32_t y) const {
    return pixels.data() + std::size_t{4} * width * y;
  }
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
    std::uint32_t v;
    std::memcpy(&v, row(y) + std::size_t{4} * x, 4);
    return v;
  }
  void set_pixel(std::int32_t x, std::int32_t y, std::uint32_t v) {
    std::memcpy(row(y) + std::size_t{4} * x, &v, 4);
  }
};

// Buffer size for a picture of width x height.
constexpr std::size_t pixel_buffer_size(std::int32_t width, std::int32_t height) {
  return std::size_t{4} * static_cast<std::size_t>(width) * (static_cast<std::size_t>(height) + 1) +
         4;
}

// Sizes (or allocates) the buffer for width x height; the caller stores the
// size. Widths above the limit and failed allocations are reported (fatal)
// and give false. `file_name` empty: no file is named in the report.
bool allocate_pixels(PixelImage& image, std::int32_t width, std::int32_t height,
                     std::string_view file_name, Messages& messages);

// Every pixel whose alpha byte is 0 becomes 0x00808080.
void normalise_transparent(PixelImage& image);

}  // namespace mireta::image
