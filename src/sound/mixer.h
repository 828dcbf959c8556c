// Software sound buffers and the mixer that plays them: each buffer is a
// looping ring of PCM bytes read at its own rate, with a volume and a pan in
// hundredths of a decibel, mixed into the device's stereo float stream.
//
// Threads: the device's render thread calls render(); the sound thread
// calls everything else. One mixer lock guards the buffers; it is held only
// for short copies and settings, and render() plays silence for a period
// rather than wait long for it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace mireta::sound {

struct PcmFormat {
  std::int32_t rate = 0;
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::int32_t block_align() const { return channels * bits / 8; }
};

inline constexpr int kBufferCreateFailed = -1120;

class SoftBuffer {
 public:
  SoftBuffer(PcmFormat format, std::size_t size)
      : format_(format),
        ring_(size, silence_byte()),
        samples_(size / static_cast<std::size_t>(format.bits / 8), 0.0f) {}
  const PcmFormat& format() const { return format_; }
  std::size_t size() const { return ring_.size(); }
  // The byte at which the mixer reads next (a whole frame).
  std::uint32_t play_cursor() const { return play_cursor_.load(std::memory_order_relaxed); }

 private:
  friend class Mixer;
  std::uint8_t silence_byte() const { return format_.bits == 8 ? 0x80 : 0x00; }

  PcmFormat format_;
  std::vector<std::uint8_t> ring_;
  // The ring's samples as floats (-1 to 1), converted as bytes are written.
  std::vector<float> samples_;
  bool playing_ = false;
  float gain_left_ = 1.0f;
  float gain_right_ = 1.0f;
  std::int32_t volume_ = 0;  // hundredths of a decibel
  std::int32_t pan_ = 0;
  double step_ = 1.0;      // source frames per device frame
  double position_ = 0.0;  // in source frames
  std::atomic<std::uint32_t> play_cursor_{0};
};

class Mixer {
 public:
  explicit Mixer(std::int32_t device_rate, std::size_t period_frames = 1024);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::int32_t device_rate() const { return device_rate_; }

  // A silent, stopped buffer of `size` bytes playing at the format's rate;
  // nullptr when the format is not 1-2 channels of 8/16 bits at 100-200,000 Hz
  // or the size is not whole frames.
  SoftBuffer* create(PcmFormat format, std::size_t size);
  void release(SoftBuffer* buffer);

  // Copies bytes into the ring at `offset` (wrapping).
  void write(SoftBuffer& buffer, std::size_t offset, std::span<const std::uint8_t> bytes);
  void play(SoftBuffer& buffer);
  void stop(SoftBuffer& buffer);
  void set_volume(SoftBuffer& buffer, std::int32_t hundredths);
  void set_pan(SoftBuffer& buffer, std::int32_t hundredths);
  // The playing rate in Hz, clamped to 100-200,000.
  void set_frequency(SoftBuffer& buffer, std::int32_t hz);
  // Play cursor, and the write cursor one device period of source bytes ahead.
  void cursors(const SoftBuffer& buffer, std::uint32_t& play, std::uint32_t& write) const;
  // The frame at the play cursor; false when it cannot be read.
  bool frame_at_cursor(const SoftBuffer& buffer, std::array<std::uint8_t, 4>& frame);

  // Mixes every playing buffer into `frames` stereo frames (the output is
  // overwritten), scaled by the master volume. Silence when the lock is not
  // free soon enough.
  void render(float* out, std::size_t frames);
  // The player's master volume, 0-100 percent of the mix (any thread).
  void set_master_volume(int percent);

 private:
  void mix_voice(SoftBuffer& b, float* out, std::size_t frames);
  static void convert(SoftBuffer& b, std::size_t offset, std::size_t bytes);

  const std::int32_t device_rate_;
  const std::size_t period_frames_;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<SoftBuffer>> buffers_;
  std::atomic<float> master_gain_{1.0f};
};

}  // namespace mireta::sound
