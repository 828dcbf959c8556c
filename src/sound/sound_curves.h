// The volume, pan and frequency curves of a channel, and the linear gains
// the mixer plays them with.
#pragma once

#include <cstdint>

namespace mireta::sound {

inline constexpr std::int32_t kSilenceHundredths = -10000;

// Volume 0-256 in hundredths of a decibel: 0 is silence (-10000), 256 is 0.
std::int32_t volume_hundredths(std::int32_t volume);
// Pan 0 (left) - 256 (centre) - 512 (right) in hundredths of a decibel:
// negative attenuates the right side, positive the left. Outside 0-512: centre.
std::int32_t pan_hundredths(std::int32_t pan);
// The playing rate for frequency 0 (half) - 256 (the file's) - 512 (one and
// a half); outside 0-512 the file's rate.
std::int32_t playing_rate(std::int32_t rate, std::int32_t frequency);
// Hundredths of a decibel as a linear factor; -10000 and below give 0.
float hundredths_gain(std::int32_t hundredths);

}  // namespace mireta::sound
