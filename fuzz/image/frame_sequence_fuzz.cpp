// The frame-sequence reader on arbitrary bytes: attaching checks the table,
// and showing the first, a middle and the last frame must not read outside
// the file. The first 8 bytes choose the frame index.
#include <cstring>

#include "decoder_fuzz.h"
#include "image/frame_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta::image;
  fuzz::QuietSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  std::int64_t index = 0;
  if (size >= 8) std::memcpy(&index, data, 8);
  auto sequence =
      open_frame_sequence(std::vector<std::uint8_t>(data, data + size), "f.fsq", messages);
  if (sequence == nullptr) return 0;
  for (std::int64_t f : {std::int64_t{0}, index, std::int64_t{INT64_MAX}}) {
    PixelImage image;
    // Without frames the picture is left as it was (here: empty).
    if (show_frame(*sequence, f, image, messages) == 0 && sequence->count() > 0 &&
        image.pixels.size() < pixel_buffer_size(image.width, image.height))
      std::abort();
  }
  return 0;
}
