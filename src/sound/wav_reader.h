// RIFF WAVE images read from memory: the format chunk and where the sample
// data lie, every length checked against the bytes that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mireta::sound {

// Failures of the walk, as the sound thread reports them.
inline constexpr int kWavNotRiff = -10040;
inline constexpr int kWavNotWave = -10050;
inline constexpr int kWavNoFormat = -10060;
inline constexpr int kWavNoData = -10080;
inline constexpr int kWavNoPcmData = -10090;

inline constexpr std::uint16_t kWavePcm = 1;

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

struct WavInfo {
  WaveFormat format;
  std::size_t data_offset = 0;  // into the image
  std::size_t data_size = 0;    // clamped to the bytes present
  std::size_t format_offset = 0;
  std::size_t format_size = 0;
};

// 0, or one of the failures above. A "fmt " chunk shorter than 18 bytes reads
// as if zero-filled; a chunk whose length runs past the image is refused
// (except "data", which is clamped to what exists).
int read_wav(std::span<const std::uint8_t> image, WavInfo& info);

// True for the formats the mixer plays: 1-2 channels of 8 or 16 bits, a rate
// of 100-200,000 and a block align of channels x bits / 8.
bool playable_pcm(const WaveFormat& format);

// Half a second of 8-bit mono silence at 8,000 Hz: the keep-alive channel's image.
std::vector<std::uint8_t> keep_alive_wav();

}  // namespace mireta::sound
