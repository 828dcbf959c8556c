/*
 * Converts channel volume and pan to hundredths of a decibel, frequency to a playing rate, and
 * hundredths to a linear gain.
 */
#include "sound/sound_curves.h"

#include <algorithm>
#include <cmath>

namespace mireta::sound {

std::int32_t volume_hundredths(std::int32_t volume) {
  if (volume <= 0) return kSilenceHundredths;
  // 40 dB per decade is amplitude (v/256)^2: 128 gives -1204.
  const double db = 40.0 * std::log10(static_cast<double>(volume) / 256.0) * 100.0;
  return std::clamp(static_cast<std::int32_t>(std::trunc(db)), kSilenceHundredths, 0);
}

std::int32_t pan_hundredths(std::int32_t pan) {
  if (pan < 0 || pan > 512) return 0;
  // Distance from the nearer edge: pan 384 gives 128, -1204, returned as +1204.
  const std::int32_t c = pan <= 256 ? pan : 512 - pan;
  std::int32_t a = kSilenceHundredths;
  if (c != 0) {
    const double v = std::trunc(std::log10(static_cast<double>(c) / 256.0) * 4000.0);
    a = std::clamp(static_cast<std::int32_t>(v), kSilenceHundredths, 0);
  }
  return pan <= 256 ? a : -a;
}

std::int32_t playing_rate(std::int32_t rate, std::int32_t frequency) {
  if (frequency < 0 || frequency > 512) frequency = 256;
  // Rate 44100 at frequency 512 gives 44100 + 22050 = 66150.
  return rate + (frequency - 256) * (rate / 2) / 256;
}

float hundredths_gain(std::int32_t hundredths) {
  if (hundredths <= kSilenceHundredths) return 0.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredths) / 2000.0));
}

}  // namespace mireta::sound
