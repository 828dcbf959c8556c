// Test sounds made here: PCM WAV images (also damaged ones) and Ogg Vorbis
// streams encoded with libvorbisenc, from tones of known frequency and level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mireta::sound::fixtures {

struct WavSpec {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::vector<std::uint8_t> data;
  std::uint32_t fmt_size = 16;  // bytes of the "fmt " chunk written
  bool with_fmt = true;
  bool with_data = true;
  std::string riff = "RIFF";
  std::string wave = "WAVE";
  std::optional<std::uint32_t> data_size_field;  // a length that lies
  std::optional<std::uint16_t> block_align;      // default channels x bits / 8
};

std::vector<std::uint8_t> wav_bytes(const WavSpec& spec);

// `frames` frames of a sine of `hz` at `amplitude` (of full scale 32767),
// 16-bit little-endian, the same on every channel.
std::vector<std::uint8_t> sine16(std::uint32_t frames, std::uint16_t channels, std::uint32_t rate,
                                 double hz, double amplitude);
// Every sample the same 16-bit value.
std::vector<std::uint8_t> constant16(std::uint32_t frames, std::uint16_t channels,
                                     std::int16_t value);
// A PCM WAV of a constant level, one block per millisecond easy to reason about.
std::vector<std::uint8_t> constant_wav(std::uint32_t ms, std::uint32_t rate, std::uint16_t channels,
                                       std::int16_t value);

// Ogg Vorbis of a sine; `serial` tells chained streams apart.
std::vector<std::uint8_t> ogg_sine(std::uint32_t ms, std::uint16_t channels, std::uint32_t rate,
                                   double hz, int serial = 1);
// Ogg Vorbis of the given samples (-1 .. 1), the same on every channel.
std::vector<std::uint8_t> ogg_samples(const std::vector<float>& samples, std::uint16_t channels,
                                      std::uint32_t rate, int serial = 1);

}  // namespace mireta::sound::fixtures
