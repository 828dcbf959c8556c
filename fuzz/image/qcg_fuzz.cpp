// The .qcg decoder (sequential and with two workers) on arbitrary bytes.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta::image;
  return fuzz::run(data, size, [size](auto b, PixelImage& i, mireta::Messages& m) {
    (void)size;
    return decode_qcg(b, i, "f.qcg", m, size % 2 ? 2 : 1);
  });
}
