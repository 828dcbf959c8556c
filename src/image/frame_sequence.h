// A frame-sequence file attached to a layer: its bytes, unscrambled once,
// and the checked frame table; frames are decoded into the layer on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/frame_sequence_format.h"
#include "image/pixel_image.h"

namespace mireta {
class Messages;
}

namespace mireta::image {

struct FrameSequence {
  std::string name;                 // the file's name, for reports
  std::vector<std::uint8_t> bytes;  // the whole file, frame data unscrambled
  frameseq::Layout layout;

  std::int32_t count() const { return static_cast<std::int32_t>(layout.frames.size()); }
};

// Takes the file's bytes; a malformed header or table is fatal 104010
// naming the file, and gives null.
std::shared_ptr<FrameSequence> open_frame_sequence(std::vector<std::uint8_t> file, std::string name,
                                                   Messages& messages);

// Decodes frame `index` (clamped to the frames there are) into `image`,
// taking the frame's size; with the alpha flag the grey alpha picture, which
// must have the frame's size, fills the alpha bytes. No frames: nothing
// happens. 0, or -1 after fatal 100210 (a frame that does not decode) or
// 104010 (an alpha picture of another size).
int show_frame(const FrameSequence& sequence, std::int64_t index, PixelImage& image,
               Messages& messages);

}  // namespace mireta::image
