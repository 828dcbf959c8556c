// The audio output: one stereo float stream whose samples a render function
// supplies. The SDL device calls it from its own thread; the manual device
// renders only when told (tests, and runs on the fixed-step clock where the
// engine clock paces it), so what it plays is the same every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mireta::platform {

class AudioDevice {
 public:
  // Fills `frames` interleaved stereo frames (left, right) at out.
  using Render = std::function<void(float* out, std::size_t frames)>;

  virtual ~AudioDevice() = default;
  virtual std::int32_t rate() const = 0;
  // Frames per render call (the device buffer).
  virtual std::size_t period_frames() const = 0;
  // Rendering starts; stop() ends it and returns once no render call runs.
  virtual void start(Render render) = 0;
  virtual void stop() = 0;
  // Clock-paced devices render up to `now_ms`; real devices do nothing.
  virtual void advance_to(std::uint32_t now_ms) { (void)now_ms; }
  // What plays the sound, for the log: the system's driver, or "silent".
  virtual std::string driver_name() const { return "silent"; }
};

// Renders on request. advance_to renders the frames that fall due since the
// first call; render() a given count. The last output is kept for checks.
class ManualAudioDevice final : public AudioDevice {
 public:
  explicit ManualAudioDevice(std::int32_t rate = 48000, std::size_t period_frames = 1024)
      : rate_(rate), period_(period_frames) {}
  std::int32_t rate() const override { return rate_; }
  std::size_t period_frames() const override { return period_; }
  void start(Render render) override { render_ = std::move(render); }
  void stop() override { render_ = nullptr; }
  void advance_to(std::uint32_t now_ms) override;
  const std::vector<float>& render(std::size_t frames);
  const std::vector<float>& output() const { return output_; }
  // Keeps every rendered frame from now on (cleared on each call).
  void record(bool on) {
    recording_on_ = on;
    recording_.clear();
  }
  const std::vector<float>& recording() const { return recording_; }

 private:
  std::int32_t rate_;
  std::size_t period_;
  Render render_;
  std::vector<float> output_;
  bool recording_on_ = false;
  std::vector<float> recording_;
  bool clock_started_ = false;
  std::uint32_t clock_start_ = 0;
  std::uint64_t frames_done_ = 0;
};

enum class AudioOpenFailure { kNone, kNoDriver, kDeviceBusy };

struct AudioOpenResult {
  std::unique_ptr<AudioDevice> device;
  AudioOpenFailure failure = AudioOpenFailure::kNone;
};

// The default SDL output device: 48 kHz stereo float, 1,024-frame periods.
AudioOpenResult open_sdl_audio_device();

}  // namespace mireta::platform
