// Writes frame-sequence files: JPEG frames with optional grey JPEG alpha
// pictures, laid out and scrambled as the engine reads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mireta::image::frameseq {

// A frame as pixels: R,G,B,A per pixel, rows top first.
struct FramePixels {
  std::uint32_t width = 1, height = 1;
  std::vector<std::uint8_t> rgba;
};

struct SequenceSpec {
  std::vector<FramePixels> frames;
  bool alpha = false;  // also write each frame's alpha as a grey JPEG
  std::array<std::int32_t, 3> values{};
  int quality = 92;
};

// A frame as already encoded data (alpha empty when there is none).
struct EncodedFrame {
  std::vector<std::uint8_t> colour;
  std::vector<std::uint8_t> alpha;
};

// The whole file: frames one after the other behind the table.
std::vector<std::uint8_t> write_sequence(const std::vector<EncodedFrame>& frames,
                                         std::int32_t alpha_flag,
                                         const std::array<std::int32_t, 3>& values);
// Encodes every frame (and its alpha) as JPEG, then writes the file.
std::vector<std::uint8_t> write_sequence(const SequenceSpec& spec);

}  // namespace mireta::image::frameseq
