// A sound system on a fake clock and a manual device, with no thread: each
// step moves the clock and runs one pass, so every check sees the same
// states and positions.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "sound/sound_system.h"

namespace mireta::sound::testing {

class SoundRig {
 public:
  SoundRig() {
    auto device = std::make_unique<platform::ManualAudioDevice>(48000, 1024);
    device_ = device.get();
    system_ = std::make_unique<SoundSystem>(
        SoundEnvironment{clock_, quit_, messages_,
                         [this](std::string_view name, std::vector<std::uint8_t>& bytes) {
                           auto it = files_.find(std::string(name));
                           if (it == files_.end()) return false;
                           bytes = it->second;
                           return true;
                         }},
        std::move(device));
  }

  void add_file(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_[name] = std::move(bytes);
  }
  SoundRecord& channel(SoundRecord* parent = nullptr, bool group = false) {
    auto hold = system_->lock();
    return system_->create_channel(parent != nullptr ? *parent : system_->root(), group);
  }
  // Queues a request and waits for it (the waits run passes in place).
  bool request(SoundRecord& r, SoundOp op, std::int32_t parameter = 0, std::string_view name = {}) {
    const auto index = system_->enqueue(r, op, parameter, name);
    return index && system_->wait_done(*index);
  }
  // A loaded channel of `format` holding the named file.
  SoundRecord& loaded(const std::string& name, SoundFormat format = SoundFormat::kWav,
                      SoundRecord* parent = nullptr) {
    SoundRecord& r = channel(parent);
    r.format = format;
    EXPECT_TRUE(request(r, SoundOp::kLoad, 0, name)) << name;
    return r;
  }
  // The same, whether or not the load succeeds.
  SoundRecord& loaded_or_not(const std::string& name, SoundFormat format) {
    SoundRecord& r = channel();
    r.format = format;
    request(r, SoundOp::kLoad, 0, name);
    return r;
  }
  // Moves the clock on in passes of `pass_ms`.
  void step(std::uint32_t ms, std::uint32_t pass_ms = 20) {
    for (std::uint32_t done = 0; done < ms; done += pass_ms) {
      clock_.advance(std::min(pass_ms, ms - done));
      system_->run_pass();
    }
  }
  std::int64_t position_ms(const SoundRecord& r) {
    auto hold = system_->lock();
    return r.bytes_per_second != 0 ? r.bytes_played * 1000 / r.bytes_per_second : 0;
  }
  ChannelState state(const SoundRecord& r) const { return r.state.load(); }

  SoundSystem& system() { return *system_; }
  platform::ManualAudioDevice& device() { return *device_; }
  platform::RecordingMessageSink& sink() { return sink_; }
  std::atomic<std::uint8_t>& quit() { return quit_; }
  platform::FakeClock& clock() { return clock_; }

 private:
  platform::FakeClock clock_{1000};
  std::atomic<std::uint8_t> quit_{0};
  platform::RecordingMessageSink sink_;
  Messages messages_{sink_, quit_};
  std::map<std::string, std::vector<std::uint8_t>> files_;
  platform::ManualAudioDevice* device_ = nullptr;
  std::unique_ptr<SoundSystem> system_;
};

}  // namespace mireta::sound::testing
