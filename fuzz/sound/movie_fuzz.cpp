// Movie files of arbitrary bytes through our reading path: opened with the
// format whitelist over our own reader, decoded and converted at a small
// size, probed. A bounded number of steps: a file must end or fail.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "sound/movie_decoder.h"
#include "sound/movie_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta;
  std::vector<std::uint8_t> bytes(data, data + size);
  sound::probe_movie_head(bytes);
  auto decoder = sound::MovieDecoder::open(std::make_unique<platform::MemoryFile>(bytes), 8000);
  if (!decoder) return 0;
  decoder->set_frame_size(16, 12);
  std::vector<sound::MovieFrame> frames;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 2000; ++i) {
    if (decoder->step(frames, samples) != sound::MovieDecoder::Step::kMore) break;
    frames.clear();
    if (samples.size() > 1u << 20) samples.clear();
  }
  return 0;
}
