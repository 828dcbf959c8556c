// Ogg files of arbitrary bytes through our reading callbacks and a channel.
#include "sound_fuzz.h"

// libvorbisfile 1.3.7 keeps the serial-number list it allocated when the
// headers of a damaged stream fail to parse (8 bytes per failed open); our
// code never holds that memory.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return mireta::sound::fuzz::play_image(data, size, mireta::sound::SoundFormat::kOgg);
}
