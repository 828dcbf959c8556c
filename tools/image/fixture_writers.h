// Writers for the picture formats the decoders read, used to make test
// fixtures and by mireta-image. Each returns the whole file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mireta::image::fixtures {

// BMP with a 40-byte information header. `samples`: for 1/4/8 bits one
// palette index per pixel; for 24/32 bits B,G,R(,A) per pixel; rows top
// first. `top_down` writes a negative height; `compression` is stored as given.
struct BmpSpec {
  std::int32_t width = 1, height = 1;
  int bits = 24;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint8_t> samples;
  bool top_down = false;
  std::uint32_t compression = 0;
};
std::vector<std::uint8_t> write_bmp(const BmpSpec& spec);

// PNG through libpng. `samples` in the colour type's own order (R,G,B[,A],
// grey[,alpha], palette index), `bit_depth` 8 or 16 (16: two bytes, big-endian).
struct PngSpec {
  std::uint32_t width = 1, height = 1;
  int colour_type = 6;
  int bit_depth = 8;
  std::vector<std::uint8_t> samples;
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB; alpha < 255 entries become tRNS
  bool interlaced = false;
  double gamma = 0;  // 0: no gAMA chunk
};
std::vector<std::uint8_t> write_png(const PngSpec& spec);

// JPEG through libjpeg: grey (1 component) or RGB (3 components).
std::vector<std::uint8_t> write_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                     std::span<const std::uint8_t> samples, int quality);

// GIF through giflib.
struct GifImageSpec {
  int left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  std::vector<std::uint32_t> local_palette;  // 0x00RRGGBB, empty: none
  std::vector<std::uint8_t> indices;         // rows top first
  int transparent_index = -1;                // -1: no graphic control block
};
struct GifSpec {
  int width = 1, height = 1;
  std::vector<std::uint32_t> global_palette;  // 0x00RRGGBB, size a power of two
  std::vector<GifImageSpec> images;
};
std::vector<std::uint8_t> write_gif(const GifSpec& spec);

}  // namespace mireta::image::fixtures
