/*
 * Plays software buffers. create() checks the format and sets each buffer's step to its source
 * rate over the device rate. write() copies bytes into the byte ring and converts the touched
 * samples to floats at once, so render() reads only floats. render() mixes every playing buffer
 * under the mixer lock with linear interpolation, then applies the master gain. Volume, pan and
 * frequency setters clamp their input and recompute the gains or step. After each mix the play
 * cursor is set from the fractional position, and cursors() puts the write cursor one device
 * period of source frames beyond it.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "sound/sound_curves.h"

namespace mireta::sound {
namespace {

// These bounds serve both create(), which rejects rates outside them, and set_frequency(), which
// clamps to them.
constexpr std::int32_t kLowestRate = 100;
constexpr std::int32_t kHighestRate = 200000;
// Longest time render() tries for the lock before it gives up and leaves its output silent.
constexpr auto kRenderWait = std::chrono::milliseconds(2);

// Unsigned 8-bit samples centred on 128: 0 gives -1.0, 128 gives 0.0, 255 gives about 0.992.
void convert_8(const std::uint8_t* in, float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = (static_cast<float>(in[i]) - 128.0f) / 128.0f;
}

void convert_16(const std::uint8_t* in, float* out, std::size_t count) {
  // The ring holds little-endian 16-bit samples; a little-endian host copies them as they are, and
  // any other host assembles each one from its low and high bytes.
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t s = 0;
      std::memcpy(&s, in + 2 * i, sizeof s);
      out[i] = static_cast<float>(s) / 32768.0f;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(in[2 * i]) |
                                               static_cast<std::uint16_t>(in[2 * i + 1]) << 8);
      out[i] = static_cast<float>(s) / 32768.0f;
    }
  }
}

// Linear interpolation between the two source frames around the read
// position; the ring wraps, as the buffer plays looping.
template <int Channels>
double mix_frames(const float* ring, std::size_t count, double pos, double step, float gain_left,
                  float gain_right, float* out, std::size_t frames) {
  const auto end = static_cast<double>(count);
  for (std::size_t i = 0; i < frames; ++i) {
    // Through a signed integer: the unsigned conversion costs a branch.
    const auto i0 = static_cast<std::size_t>(static_cast<std::int64_t>(pos));
    // At the last frame the right neighbour is frame 0, so a looping sound interpolates across its
    // seam.
    const std::size_t i1 = i0 + 1 == count ? 0 : i0 + 1;
    // pos stays below count because of the wrap below, so frac is in [0, 1); pos 3.25 reads frames
    // 3 and 4 with frac 0.25.
    const auto frac = static_cast<float>(pos - static_cast<double>(i0));
    const float* f0 = ring + i0 * Channels;
    const float* f1 = ring + i1 * Channels;
    const float left = f0[0] + (f1[0] - f0[0]) * frac;
    // A mono source feeds the same value to both sides, each scaled by its own gain.
    float right = left;
    if constexpr (Channels == 2) right = f0[1] + (f1[1] - f0[1]) * frac;
    // Added, not stored: render() zeroes the output and every playing buffer accumulates into it.
    out[2 * i] += left * gain_left;
    out[2 * i + 1] += right * gain_right;
    pos += step;
    while (pos >= end) pos -= end;
  }
  // mix_voice() stores this as the buffer's new position for the next period.
  return pos;
}

// Volume scales both sides; a negative pan attenuates only the right side by its size and a
// positive pan only the left, so pan -600 leaves left at the volume's gain.
void update_gains(float& left, float& right, std::int32_t volume, std::int32_t pan) {
  const float g = hundredths_gain(volume);
  left = right = g;
  if (pan < 0) right *= hundredths_gain(pan);
  if (pan > 0) left *= hundredths_gain(-pan);
}

}  // namespace

// A device rate of 0 or less falls back to 48000, which keeps the step divisions in create() and
// set_frequency() away from zero.
Mixer::Mixer(std::int32_t device_rate, std::size_t period_frames)
    : device_rate_(device_rate > 0 ? device_rate : 48000), period_frames_(period_frames) {}

Mixer::~Mixer() = default;

SoftBuffer* Mixer::create(PcmFormat format, std::size_t size) {
  if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16) ||
      format.rate < kLowestRate || format.rate > kHighestRate)
    return nullptr;
  const auto align = static_cast<std::size_t>(format.block_align());
  // The ring must hold whole frames: with 16-bit stereo (4 bytes a frame) a size of 4098 is
  // refused.
  if (size == 0 || size % align != 0) return nullptr;
  auto buffer = std::make_unique<SoftBuffer>(format, size);
  // A 22050 Hz source on a 44100 Hz device reads 0.5 source frames per device frame.
  buffer->step_ = static_cast<double>(format.rate) / device_rate_;
  update_gains(buffer->gain_left_, buffer->gain_right_, 0, 0);
  // The buffer is built without the lock; the lock covers only the list that render() walks.
  std::lock_guard hold(lock_);
  buffers_.push_back(std::move(buffer));
  // The mixer owns the buffer; the pointer stays valid until release() because it lives behind a
  // unique_ptr.
  return buffers_.back().get();
}

void Mixer::release(SoftBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard hold(lock_);
  // Erasing destroys the buffer, so the caller's pointer is dead afterwards; a pointer the mixer
  // does not hold changes nothing.
  std::erase_if(buffers_, [buffer](const auto& b) { return b.get() == buffer; });
}

void Mixer::write(SoftBuffer& b, std::size_t offset, std::span<const std::uint8_t> bytes) {
  std::lock_guard hold(lock_);
  const std::size_t size = b.ring_.size();
  // Wrapping: in a ring of 8000 bytes, writing 30 bytes at 7990 puts 10 at 7990 and 20 from 0.
  offset %= size;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), size - offset);
    std::memcpy(b.ring_.data() + offset, bytes.data(), n);
    // Converting under the same lock means render() never mixes bytes whose floats are stale.
    convert(b, offset, n);
    bytes = bytes.subspan(n);
    offset = 0;
  }
}

// Converts the samples that bytes [offset, offset + n) of the ring touch; a
// sample cut by the range's edge is converted whole from the ring.
void Mixer::convert(SoftBuffer& b, std::size_t offset, std::size_t n) {
  const auto width = static_cast<std::size_t>(b.format_.bits / 8);
  const std::size_t first = offset / width;
  // First and last are rounded outwards to whole samples: with 16 bits, offset 3 and n 4 give
  // samples 1 to 3, bytes 2 to 7. Since ring sizes are whole frames, last never passes the end.
  const std::size_t last = (offset + n + width - 1) / width;
  const std::uint8_t* in = b.ring_.data() + first * width;
  float* out = b.samples_.data() + first;
  if (width == 1)
    convert_8(in, out, last - first);
  else
    convert_16(in, out, last - first);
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
  // Volume only attenuates: it is clamped between silence and 0.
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
  // Refused when the frame does not fit the 4-byte array or would run past the ring's end.
  if (align > frame.size() || at + align > b.ring_.size()) return false;
  std::memcpy(frame.data(), b.ring_.data() + at, align);
  return true;
}

void Mixer::render(float* out, std::size_t frames) {
  // Cleared first, so any early return below leaves silence rather than old data.
  std::fill(out, out + frames * 2, 0.0f);
  // A short wait with try_lock: the audio thread never blocks on a busy mixer.
  std::unique_lock hold(lock_, std::defer_lock);
  const auto give_up = std::chrono::steady_clock::now() + kRenderWait;
  // The audio thread spins with yields for at most kRenderWait, instead of blocking while the
  // sound thread holds the lock.
  while (!hold.try_lock()) {
    if (std::chrono::steady_clock::now() >= give_up) return;
    std::this_thread::yield();
  }
  for (auto& b : buffers_)
    if (b->playing_) mix_voice(*b, out, frames);
  const float gain = master_gain_.load(std::memory_order_relaxed);
  // The master gain is read without the lock; at exactly 1.0 the scaling pass is skipped.
  if (gain != 1.0f) {
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] *= gain;
  }
}

void Mixer::set_master_volume(int percent) {
  // 50 percent becomes a gain of 0.5; values outside 0 to 100 are clamped.
  master_gain_.store(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f,
                     std::memory_order_relaxed);
}

void Mixer::mix_voice(SoftBuffer& b, float* out, std::size_t frames) {
  const auto channels = static_cast<std::size_t>(b.format_.channels);
  // count is in frames: a stereo ring of 8000 floats has 4000 frames.
  const std::size_t count = b.samples_.size() / channels;
  const float* ring = b.samples_.data();
  const double pos = channels == 2 ? mix_frames<2>(ring, count, b.position_, b.step_, b.gain_left_,
                                                   b.gain_right_, out, frames)
                                   : mix_frames<1>(ring, count, b.position_, b.step_, b.gain_left_,
                                                   b.gain_right_, out, frames);
  b.position_ = pos;
  const auto align = static_cast<std::size_t>(b.format_.block_align());
  // The cursor is the whole frame under the fractional position, in bytes: position 100.7 with
  // 4-byte frames gives 400.
  b.play_cursor_.store(static_cast<std::uint32_t>(static_cast<std::size_t>(pos) * align),
                       std::memory_order_relaxed);
}

}  // namespace mireta::sound
