// A sound file of arbitrary bytes loaded into a channel and played for two
// seconds of mixed output: the reader, the refills, the loops and the mixer
// must neither crash nor read outside the image.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "sound/sound_system.h"

namespace mireta::sound::fuzz {

class QuietSink final : public platform::MessageSink {
 public:
  platform::DialogAnswer show(const platform::DialogRequest&) override {
    return platform::DialogAnswer::kOk;
  }
};

inline int play_image(const std::uint8_t* data, std::size_t size, SoundFormat format) {
  platform::FakeClock clock(1000);
  std::atomic<std::uint8_t> quit{0};
  QuietSink sink;
  Messages messages(sink, quit);
  std::vector<std::uint8_t> image(data, data + size);
  SoundSystem system(SoundEnvironment{clock, quit, messages,
                                      [&image](std::string_view, std::vector<std::uint8_t>& out) {
                                        out = image;
                                        return true;
                                      }},
                     std::make_unique<platform::ManualAudioDevice>(48000, 1024));
  SoundRecord* channel = nullptr;
  {
    auto hold = system.lock();
    channel = &system.create_channel(system.root(), false);
    channel->format = format;
  }
  // The first bytes also choose loop points and a frequency.
  const std::int32_t pick = size > 0 ? data[0] : 0;
  for (auto [op, value] :
       {std::pair{SoundOp::kLoad, 0}, std::pair{SoundOp::kLoopStart, pick * 4},
        std::pair{SoundOp::kEndPosition, pick * 8 - 300},
        std::pair{SoundOp::kStartPosition, 100 - pick}, std::pair{SoundOp::kFrequency, pick * 2},
        std::pair{SoundOp::kPlay, 0}}) {
    const auto index = system.enqueue(*channel, op, value, op == SoundOp::kLoad ? "f" : "");
    if (!index || !system.wait_done(*index)) return 0;
  }
  for (int pass = 0; pass < 40; ++pass) {
    clock.advance(50);
    if (!system.run_pass()) break;
  }
  return 0;
}

}  // namespace mireta::sound::fuzz
