// The JPEG decoder on arbitrary bytes.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta::image;
  return fuzz::run(data, size, [](auto b, PixelImage& i, mireta::Messages& m) {
    return decode_jpeg(b, i, "f.jpg", m);
  });
}
