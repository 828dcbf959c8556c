// A movie file read through FFmpeg's demuxers and decoders: our own reader
// under a custom I/O context (never a URL, no nested opens, a fixed list of
// container formats), video frames converted to BGRA at the size asked for,
// audio resampled to 16-bit stereo at the mixer's rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace mireta::sound {

// A decoded picture: rows top-down without padding, bytes B, G, R, A.
struct MovieFrame {
  std::int64_t pts_ms = 0;  // from the movie's start
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
};

// Frames converted to BGRA are never larger than this on either side.
inline constexpr std::int32_t kMaxMovieSide = 8192;

class MovieDecoder {
 public:
  enum class Step { kMore, kEnd, kFailed };

  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Opens the container and the decoders of its best video and audio
  // streams; null when the file is no movie FFmpeg can play (or has neither).
  // `audio_rate` 0: the audio is not decoded.
  static std::unique_ptr<MovieDecoder> open(std::unique_ptr<platform::RandomAccessFile> file,
                                            std::int32_t audio_rate);

  bool has_video() const;
  bool has_audio() const;
  std::int32_t video_width() const;
  std::int32_t video_height() const;
  // The movie's length in milliseconds, 0 when the container does not say.
  std::int64_t duration_ms() const;
  // How long one picture stays, from the stream's frame rate (33 when unknown).
  std::int64_t frame_duration_ms() const;

  // Frames from now on are converted to w x h (capped; <= 0: the video's own size).
  void set_frame_size(std::int32_t w, std::int32_t h);
  // Reads one packet and decodes it: pictures are appended to `frames`,
  // interleaved stereo samples to `audio`. kEnd once everything is out.
  Step step(std::vector<MovieFrame>& frames, std::vector<std::int16_t>& audio);
  // Asks a running step (another thread) to give up soon.
  void interrupt();

  struct State;

 private:
  explicit MovieDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace mireta::sound
