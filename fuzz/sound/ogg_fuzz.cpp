// Ogg files of arbitrary bytes through our reading callbacks and a channel.
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mireta::sound::fuzz::play_image(data, size, mireta::sound::SoundFormat::kOgg);
}
