// Test movies written with FFmpeg's encoders and muxers into memory:
// pictures of known solid colours (one per frame, cycling) and a sine tone;
// and compressed audio frames for WAV files of other format tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mireta::movie_fixtures {

struct MovieSpec {
  std::string container = "mpeg";  // libavformat muxer: "mpeg" (MPEG-1 PS), "vob", "matroska"...
  std::string video_codec = "mpeg1video";
  std::string audio_codec = "mp2";  // empty: no sound
  int width = 32, height = 32;
  int fps = 25;
  int frames = 10;
  std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB
  // Instead of solid colours: gradients that move from frame to frame (for
  // measuring, where solid pictures would decode unrealistically fast).
  bool moving_pattern = false;
  int audio_rate = 44100;
  int audio_ms = 400;
  double tone_hz = 440.0;
};

// The whole file; empty when an encoder or the muxer is missing or fails.
std::vector<std::uint8_t> write_movie(const MovieSpec& spec);

// True when this FFmpeg has the encoder.
bool has_encoder(const std::string& name);

// `ms` of a sine at `hz` encoded with `codec` ("libmp3lame", "libgsm_ms"),
// mono at `rate`: the encoder's packets back to back, as a WAV data chunk
// holds them. Empty when the encoder is missing.
std::vector<std::uint8_t> encoded_tone(const std::string& codec, int rate, int ms, double hz);

}  // namespace mireta::movie_fixtures
