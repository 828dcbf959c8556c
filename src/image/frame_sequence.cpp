/*
 * Opens a frame-sequence file and decodes its frames on demand. open_frame_sequence checks the
 * layout, takes ownership of the bytes and unscrambles the data area once, in place. show_frame
 * then decodes a frame's colour block from those stored bytes, and also its alpha block when the
 * alpha flag is 1. Both blocks go through decode_block, which reports a failed decode and gives
 * false.
 */
#include "image/frame_sequence.h"

#include <algorithm>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"

namespace mireta::image {
namespace {

std::span<const std::uint8_t> block(const FrameSequence& s, std::size_t at, std::size_t length) {
  return std::span<const std::uint8_t>(s.bytes).subspan(at, length);
}

bool decode_block(std::span<const std::uint8_t> data, PixelImage& out, const FrameSequence& s,
                  Messages& messages) {
  if (decode_jpeg(data, out, s.name, messages) == 0) return true;
  messages.show_message(msg::kJpegFailed, true);
  return false;
}

}  // namespace

std::shared_ptr<FrameSequence> open_frame_sequence(std::vector<std::uint8_t> file, std::string name,
                                                   Messages& messages) {
  auto layout = frameseq::read_layout(file);
  if (!layout) {
    messages.show_message_args(msg::kFileUnreadable, true, name);
    return nullptr;
  }
  auto sequence = std::make_shared<FrameSequence>();
  sequence->name = std::move(name);
  sequence->bytes = std::move(file);
  sequence->layout = std::move(*layout);
  // Every byte of the data area once, by its file offset: blocks that
  // overlap are not unscrambled twice.
  const std::size_t from = sequence->layout.data_offset;
  // Passing the data offset keeps the pattern aligned to file positions, so the XOR matches the
  // one applied by position when the file was written.
  frameseq::scramble(std::span<std::uint8_t>(sequence->bytes).subspan(from), from);
  return sequence;
}

int show_frame(const FrameSequence& sequence, std::int64_t index, PixelImage& image,
               Messages& messages) {
  const std::int64_t count = sequence.count();
  if (count == 0) return 0;
  // Out-of-range indices clamp: -3 shows frame 0, and index 10 with 4 frames shows frame 3.
  const auto& frame =
      sequence.layout
          .frames[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, count - 1))];
  PixelImage colour;
  if (!decode_block(block(sequence, frame.offset, frame.colour_length), colour, sequence, messages))
    return -1;
  const bool with_alpha = sequence.layout.alpha_flag == 1;
  colour.per_pixel_alpha = with_alpha ? 1 : 0;
  if (with_alpha) {
    PixelImage alpha;
    const std::size_t at = std::size_t{frame.offset} + frame.colour_length;
    if (!decode_block(block(sequence, at, frame.alpha_length), alpha, sequence, messages))
      return -1;
    if (alpha.width != colour.width || alpha.height != colour.height) {
      messages.show_message_args(msg::kFileUnreadable, true, sequence.name);
      return -1;
    }
    const std::size_t pixels = std::size_t{4} * colour.width * colour.height;
    // Only the first byte of each decoded alpha pixel is copied, into the colour pixel's fourth
    // byte.
    for (std::size_t i = 0; i < pixels; i += 4) colour.pixels[i + 3] = alpha.pixels[i];
  }
  image = std::move(colour);
  return 0;
}

}  // namespace mireta::image
