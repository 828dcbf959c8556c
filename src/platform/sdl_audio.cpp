// The SDL audio device behind AudioDevice.
#include <SDL2/SDL.h>

#include "platform/audio_device.h"

namespace mireta::platform {
namespace {

// These are only requested; open() keeps what the device actually grants, and rate() and
// period_frames() report those values.
constexpr int kRate = 48000;
constexpr Uint16 kPeriod = 1024;

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  // stop() runs first so that no callback uses render_ while the device closes. The Quit pairs
  // with the SDL_InitSubSystem in open_sdl_audio_device, also when open() failed.
  ~SdlAudioDevice() override {
    stop();
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool open() {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kPeriod;
    want.callback = &SdlAudioDevice::callback;
    // The callback gets this raw pointer, so the device must stay at one address while it is open;
    // it lives on the heap behind a unique_ptr.
    want.userdata = this;
    SDL_AudioSpec have{};
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0) return false;
    rate_ = have.freq;
    period_ = have.samples;
    return true;
  }
  std::int32_t rate() const override { return rate_; }
  std::size_t period_frames() const override { return period_; }
  std::string driver_name() const override {
    const char* name = SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "unknown";
  }
  void start(Render render) override {
    // Swapping render_ under the device lock keeps a running callback from seeing a half-assigned
    // function; playback is unpaused only afterwards.
    SDL_LockAudioDevice(id_);
    render_ = std::move(render);
    SDL_UnlockAudioDevice(id_);
    SDL_PauseAudioDevice(id_, 0);
  }
  void stop() override {
    if (id_ == 0) return;
    SDL_PauseAudioDevice(id_, 1);
    SDL_LockAudioDevice(id_);  // waits for a running callback
    render_ = nullptr;
    SDL_UnlockAudioDevice(id_);
  }

 private:
  static void callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    // Interleaved stereo float: 8192 bytes give 8192 / (2 * 4) = 1024 frames.
    const std::size_t frames = static_cast<std::size_t>(len) / (2 * sizeof(float));
    if (self->render_) {
      self->render_(out, frames);
    } else {
      // Without a renderer the device plays silence rather than stale buffer bytes.
      SDL_memset(stream, 0, static_cast<std::size_t>(len));
    }
  }

  SDL_AudioDeviceID id_ = 0;
  std::int32_t rate_ = kRate;
  std::size_t period_ = kPeriod;
  Render render_;
};

}  // namespace

AudioOpenResult open_sdl_audio_device() {
  AudioOpenResult result;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    result.failure = AudioOpenFailure::kNoDriver;
    return result;
  }
  auto device = std::make_unique<SdlAudioDevice>();
  if (!device->open()) {
    result.failure = AudioOpenFailure::kDeviceBusy;
    return result;  // the device's destructor ends the subsystem
  }
  result.device = std::move(device);
  return result;
}

}  // namespace mireta::platform
