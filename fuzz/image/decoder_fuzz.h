// One decoder on arbitrary bytes: it must succeed or fail without reading
// or writing out of bounds, and a success must leave a whole picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/messages.h"
#include "image/decoders.h"
#include "platform/message_sink.h"

namespace mireta::image::fuzz {

class QuietSink final : public platform::MessageSink {
 public:
  platform::DialogAnswer show(const platform::DialogRequest&) override {
    return platform::DialogAnswer::kOk;
  }
};

template <typename Decode>
int run(const std::uint8_t* data, std::size_t size, Decode decode) {
  QuietSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages(sink, quit);
  PixelImage image;
  const int result = decode(std::span<const std::uint8_t>(data, size), image, messages);
  if (result == 0) {
    if (image.width < 0 || image.width > kMaxImageSide || image.height < 0 ||
        image.height > kMaxImageSide ||
        image.pixels.size() < pixel_buffer_size(image.width, image.height))
      std::abort();
    normalise_transparent(image);
  }
  return 0;
}

}  // namespace mireta::image::fuzz
