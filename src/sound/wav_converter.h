// WAV files whose samples are not plain PCM (ADPCM, A-law, mu-law, float,
// GSM 6.10, MPEG audio)
// converted once, whole, to 16-bit PCM of the same channels and rate.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/wav_reader.h"

namespace mireta::sound {

inline constexpr int kNoConversion = -10200;
inline constexpr int kConversionFailed = -10310;

// 0 with `out` holding the PCM; kNoConversion for a format tag that has no
// converter, kConversionFailed when the data cannot be decoded.
// `extra` is the format chunk's bytes after its first 18.
int convert_to_pcm16(const WaveFormat& format, std::span<const std::uint8_t> extra,
                     std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

}  // namespace mireta::sound
