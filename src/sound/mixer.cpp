#include "sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sound/sound_curves.h"

namespace mireta::sound {
namespace {

constexpr std::int32_t kLowestRate = 100;
constexpr std::int32_t kHighestRate = 200000;
constexpr auto kRenderWait = std::chrono::milliseconds(2);

constexpr int kFractionBits = 32;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Rounded down: the position never runs ahead of the exact rate (less
// than a frame an hour behind it).
std::uint64_t fixed_step(double step) {
  return static_cast<std::uint64_t>(step * 4294967296.0);
}

// One sample of the ring as a number whose full scale is 128 (8 bits,
// stored offset by 128) or 32768 (16 bits, little-endian).
template <int Bits>
float sample_at(const std::uint8_t* p) {
  if constexpr (Bits == 8) {
    return static_cast<float>(static_cast<int>(p[0]) - 128);
  } else {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0]) |
                                                        static_cast<std::uint16_t>(p[1]) << 8));
  }
}

// Adds `frames` device frames read from the looping ring of `count` source
// frames at `pos`, linearly interpolated between the two source frames
// around it, and returns the new position. Runs that stay clear of the
// ring's last frame take no wrap checks.
template <int Channels, int Bits>
std::uint64_t mix_frames(const std::uint8_t* ring, std::size_t count, std::uint64_t pos,
                         std::uint64_t step, float gain_left, float gain_right, float* out,
                         std::size_t frames) {
  constexpr std::size_t kSample = Bits / 8;
  constexpr std::size_t kFrame = kSample * Channels;
  constexpr float kFullScale = Bits == 8 ? 128.0f : 32768.0f;
  gain_left /= kFullScale;
  gain_right /= kFullScale;
  const std::uint64_t end = static_cast<std::uint64_t>(count) << kFractionBits;
  const std::uint64_t last = static_cast<std::uint64_t>(count - 1) << kFractionBits;
  std::size_t i = 0;
  while (i < frames) {
    while (pos >= end) pos -= end;
    if (pos < last) {
      // Every frame of this run has its next frame without wrapping.
      const std::uint64_t run = (last - pos + step - 1) / step;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run, frames - i));
      for (std::size_t k = 0; k < n; ++k, ++i) {
        const std::uint8_t* f0 = ring + static_cast<std::size_t>(pos >> kFractionBits) * kFrame;
        const float frac = static_cast<float>(pos & kFractionMask) * kFractionScale;
        const float l0 = sample_at<Bits>(f0);
        const float left = l0 + (sample_at<Bits>(f0 + kFrame) - l0) * frac;
        float right = left;
        if constexpr (Channels == 2) {
          const float r0 = sample_at<Bits>(f0 + kSample);
          right = r0 + (sample_at<Bits>(f0 + kFrame + kSample) - r0) * frac;
        }
        out[2 * i] += left * gain_left;
        out[2 * i + 1] += right * gain_right;
        pos += step;
      }
      continue;
    }
    // The last frame, interpolated towards the first.
    const std::uint8_t* f0 = ring + (count - 1) * kFrame;
    const float frac = static_cast<float>(pos & kFractionMask) * kFractionScale;
    const float l0 = sample_at<Bits>(f0);
    const float left = l0 + (sample_at<Bits>(ring) - l0) * frac;
    float right = left;
    if constexpr (Channels == 2) {
      const float r0 = sample_at<Bits>(f0 + kSample);
      right = r0 + (sample_at<Bits>(ring + kSample) - r0) * frac;
    }
    out[2 * i] += left * gain_left;
    out[2 * i + 1] += right * gain_right;
    ++i;
    pos += step;
  }
  while (pos >= end) pos -= end;
  return pos;
}

void update_gains(float& left, float& right, std::int32_t volume, std::int32_t pan) {
  const float g = hundredths_gain(volume);
  left = right = g;
  if (pan < 0) right *= hundredths_gain(pan);
  if (pan > 0) left *= hundredths_gain(-pan);
}

}  // namespace

Mixer::Mixer(std::int32_t device_rate, std::size_t period_frames)
    : device_rate_(device_rate > 0 ? device_rate : 48000), period_frames_(period_frames) {}

Mixer::~Mixer() = default;

SoftBuffer* Mixer::create(PcmFormat format, std::size_t size) {
  if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16) ||
      format.rate < kLowestRate || format.rate > kHighestRate)
    return nullptr;
  const auto align = static_cast<std::size_t>(format.block_align());
  if (size == 0 || size % align != 0) return nullptr;
  auto buffer = std::make_unique<SoftBuffer>(format, size);
  buffer->step_ = static_cast<double>(format.rate) / device_rate_;
  buffer->fixed_step_ = fixed_step(buffer->step_);
  update_gains(buffer->gain_left_, buffer->gain_right_, 0, 0);
  std::lock_guard hold(lock_);
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

void Mixer::release(SoftBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard hold(lock_);
  std::erase_if(buffers_, [buffer](const auto& b) { return b.get() == buffer; });
}

void Mixer::write(SoftBuffer& b, std::size_t offset, std::span<const std::uint8_t> bytes) {
  std::lock_guard hold(lock_);
  const std::size_t size = b.ring_.size();
  offset %= size;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), size - offset);
    std::memcpy(b.ring_.data() + offset, bytes.data(), n);
    bytes = bytes.subspan(n);
    offset = 0;
  }
}

void Mixer::play(SoftBuffer& b) {
  std::lock_guard hold(lock_);
  b.playing_ = true;
}

void Mixer::stop(SoftBuffer& b) {
  std::lock_guard hold(lock_);
  b.playing_ = false;
}

void Mixer::set_volume(SoftBuffer& b, std::int32_t hundredths) {
  std::lock_guard hold(lock_);
  b.volume_ = std::clamp(hundredths, kSilenceHundredths, 0);
  update_gains(b.gain_left_, b.gain_right_, b.volume_, b.pan_);
}

void Mixer::set_pan(SoftBuffer& b, std::int32_t hundredths) {
  std::lock_guard hold(lock_);
  b.pan_ = std::clamp(hundredths, kSilenceHundredths, -kSilenceHundredths);
  update_gains(b.gain_left_, b.gain_right_, b.volume_, b.pan_);
}

void Mixer::set_frequency(SoftBuffer& b, std::int32_t hz) {
  std::lock_guard hold(lock_);
  b.step_ = static_cast<double>(std::clamp(hz, kLowestRate, kHighestRate)) / device_rate_;
  b.fixed_step_ = fixed_step(b.step_);
}

void Mixer::cursors(const SoftBuffer& b, std::uint32_t& play, std::uint32_t& write) const {
  std::lock_guard hold(lock_);
  play = b.play_cursor();
  const auto align = static_cast<std::uint64_t>(b.format_.block_align());
  const auto ahead =
      static_cast<std::uint64_t>(static_cast<double>(period_frames_) * b.step_) * align;
  write = static_cast<std::uint32_t>((play + ahead) % b.ring_.size());
}

bool Mixer::frame_at_cursor(const SoftBuffer& b, std::array<std::uint8_t, 4>& frame) {
  std::lock_guard hold(lock_);
  const auto align = static_cast<std::size_t>(b.format_.block_align());
  const std::size_t at = b.play_cursor();
  if (align > frame.size() || at + align > b.ring_.size()) return false;
  std::memcpy(frame.data(), b.ring_.data() + at, align);
  return true;
}

void Mixer::render(float* out, std::size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  // A short wait with try_lock: the audio thread never blocks on a busy mixer.
  std::unique_lock hold(lock_, std::defer_lock);
  const auto give_up = std::chrono::steady_clock::now() + kRenderWait;
  while (!hold.try_lock()) {
    if (std::chrono::steady_clock::now() >= give_up) return;
    std::this_thread::yield();
  }
  for (auto& b : buffers_)
    if (b->playing_) mix_voice(*b, out, frames);
  const float gain = master_gain_.load(std::memory_order_relaxed);
  if (gain != 1.0f) {
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] *= gain;
  }
}

void Mixer::set_master_volume(int percent) {
  master_gain_.store(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f,
                     std::memory_order_relaxed);
}

void Mixer::mix_voice(SoftBuffer& b, float* out, std::size_t frames) {
  const auto align = static_cast<std::size_t>(b.format_.block_align());
  const std::size_t count = b.ring_.size() / align;
  const std::uint8_t* ring = b.ring_.data();
  const std::uint64_t at = b.position_, step = b.fixed_step_;
  const float gl = b.gain_left_, gr = b.gain_right_;
  std::uint64_t pos = 0;
  if (b.format_.bits == 8)
    pos = b.format_.channels == 2 ? mix_frames<2, 8>(ring, count, at, step, gl, gr, out, frames)
                                  : mix_frames<1, 8>(ring, count, at, step, gl, gr, out, frames);
  else
    pos = b.format_.channels == 2 ? mix_frames<2, 16>(ring, count, at, step, gl, gr, out, frames)
                                  : mix_frames<1, 16>(ring, count, at, step, gl, gr, out, frames);
  b.position_ = pos;
  b.play_cursor_.store(static_cast<std::uint32_t>((pos >> kFractionBits) * align),
                       std::memory_order_relaxed);
}

}  // namespace mireta::sound
