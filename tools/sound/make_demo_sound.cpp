// Writes the demo game's chime: two sine partials dying away, 16-bit mono
// PCM WAV at 22,050 Hz. Usage: mireta-demo-sound OUT.wav
#include <cmath>
#include <cstdio>
#include <vector>

#include "sound_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mireta-demo-sound OUT.wav\n", stderr);
    return 2;
  }
  constexpr std::uint32_t kRate = 22050;
  constexpr std::uint32_t kFrames = kRate * 6 / 5;
  mireta::sound::fixtures::WavSpec spec;
  spec.rate = kRate;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = std::exp(-3.0 * t) * (0.35 * std::sin(2.0 * M_PI * 880.0 * t) +
                                           0.15 * std::sin(2.0 * M_PI * 1320.0 * t));
    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0)));
    spec.data.push_back(static_cast<std::uint8_t>(s));
    spec.data.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  const std::vector<std::uint8_t> bytes = mireta::sound::fixtures::wav_bytes(spec);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror(argv[1]);
    if (f != nullptr) std::fclose(f);
    return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
