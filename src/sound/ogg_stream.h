// Ogg Vorbis streams over a file image in memory, through libvorbisfile's
// callback interface (reads and seeks clamped to the image).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace mireta::sound {

inline constexpr int kOggNotVorbis = -1030;
inline constexpr int kOggNotSeekable = -1040;
inline constexpr int kOggChained = -1045;
inline constexpr int kOggNoInfo = -1050;
inline constexpr int kOggHole = -90001;
inline constexpr int kOggBadLink = -90002;

struct OggInfo {
  std::int32_t channels = 0;
  std::int32_t rate = 0;
  std::int64_t length_ms = 0;
};

class OggStream {
 public:
  OggStream();
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Opens the stream over `image`, which must outlive it. false on failure.
  bool open(std::span<const std::uint8_t> image);
  void close();
  bool is_open() const { return open_; }

  // The checks of a load: 0, or kOggNotSeekable / kOggChained / kOggNoInfo.
  int probe(OggInfo& info);
  bool seek_time(double seconds);
  bool seek_sample(std::int64_t sample);
  std::int64_t sample_position();
  // At most `max` bytes of 16-bit signed little-endian PCM; 0 at the end of
  // the stream, kOggHole / kOggBadLink or the library's error on failure.
  int read(std::uint8_t* out, int max);

  // The image and the library's state, seen by the reading callbacks.
  struct State;

 private:
  std::unique_ptr<State> state_;
  bool open_ = false;
};

}  // namespace mireta::sound
