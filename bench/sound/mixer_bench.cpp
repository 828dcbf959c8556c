// Sixteen streaming Ogg Vorbis voices, with fades and one frequency change,
// mixed for 60 s of audio through the channels, the refills and the mixer;
// beside it the same sixteen streams decoded for 60 s by libvorbisfile
// alone. The mixed case reports its time as a ratio to the decode-only one.
// Also the path from a play request to its first sample in the device output.
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "sound/sound_system.h"
#include "sound_fixtures.h"

namespace {

using namespace mireta;
using namespace mireta::sound;

constexpr int kVoices = 16;
constexpr std::uint32_t kSeconds = 60;
constexpr std::uint32_t kPassMs = 20;

const std::vector<std::vector<std::uint8_t>>& streams() {
  static const auto all = [] {
    std::vector<std::vector<std::uint8_t>> out;
    for (int v = 0; v < kVoices; ++v)
      out.push_back(fixtures::ogg_sine(4000, 2, 44100, 220.0 + 30.0 * v, v + 1));
    return out;
  }();
  return all;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::atomic<double> g_decode_seconds{0};

struct Memory {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

std::size_t read_memory(void* out, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  const std::size_t n = std::min(size * count, m->bytes->size() - m->at) / size;
  std::memcpy(out, m->bytes->data() + m->at, n * size);
  m->at += n * size;
  return n;
}
int seek_memory(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  const auto size = static_cast<ogg_int64_t>(m->bytes->size());
  const ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                : size;
  if (base + offset < 0 || base + offset > size) return -1;
  m->at = static_cast<std::size_t>(base + offset);
  return 0;
}
long tell_memory(void* source) {
  return static_cast<long>(static_cast<Memory*>(source)->at);
}

// libvorbisfile alone: one persistent decoder per stream, 60 s each, looping.
void BM_DecodeOnly_16Streams60s(benchmark::State& state) {
  const auto& all = streams();
  std::vector<char> pcm(4096);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& bytes : all) {
      Memory m{&bytes};
      OggVorbis_File f;
      ov_open_callbacks(&m, &f, nullptr, 0, {read_memory, seek_memory, nullptr, tell_memory});
      std::int64_t left = std::int64_t{kSeconds} * 44100 * 4;
      int link = 0;
      while (left > 0) {
        const long got = ov_read(&f, pcm.data(), 4096, 0, 2, 1, &link);
        if (got <= 0) {
          ov_pcm_seek(&f, 0);
          continue;
        }
        left -= got;
        benchmark::DoNotOptimize(pcm.data());
      }
      ov_clear(&f);
    }
    g_decode_seconds = seconds_since(start);
  }
  state.counters["voice_seconds"] = kVoices * kSeconds;
}
BENCHMARK(BM_DecodeOnly_16Streams60s)->Unit(benchmark::kMillisecond);

class QuietSink final : public platform::MessageSink {
 public:
  platform::DialogAnswer show(const platform::DialogRequest&) override {
    return platform::DialogAnswer::kOk;
  }
};

// The channels: each keeps its decoder from refill to refill; the mixer
// resamples 44.1 kHz to 48 kHz (and one voice at another frequency).
void BM_Mixed_16Voices60s(benchmark::State& state) {
  const auto& all = streams();
  double mixed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::FakeClock clock(1000);
    std::atomic<std::uint8_t> quit{0};
    QuietSink sink;
    Messages messages(sink, quit);
    SoundSystem system(
        SoundEnvironment{clock, quit, messages,
                         [&all](std::string_view name, std::vector<std::uint8_t>& out) {
                           out = all[static_cast<std::size_t>(name[0] - 'a')];
                           return true;
                         }},
        std::make_unique<platform::ManualAudioDevice>(48000, 1024));
    std::vector<SoundRecord*> voices;
    for (int v = 0; v < kVoices; ++v) {
      auto hold = system.lock();
      voices.push_back(&system.create_channel(system.root(), false));
      voices.back()->format = SoundFormat::kOgg;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int v = 0; v < kVoices; ++v) {
      const std::string name(1, static_cast<char>('a' + v));
      system.enqueue(*voices[static_cast<std::size_t>(v)], SoundOp::kLoad, 0, name);
      system.enqueue(*voices[static_cast<std::size_t>(v)], SoundOp::kPlay, 2000);
    }
    system.enqueue(*voices[0], SoundOp::kFrequency, 300);
    for (std::uint32_t t = 0; t < kSeconds * 1000; t += kPassMs) {
      if (t == 40000)
        for (SoundRecord* r : voices) system.enqueue(*r, SoundOp::kStop, 15000);
      clock.advance(kPassMs);
      system.run_pass();
    }
    mixed = seconds_since(start);
  }
  state.counters["voice_seconds"] = kVoices * kSeconds;
  if (g_decode_seconds > 0) state.counters["ratio_to_decode_only"] = mixed / g_decode_seconds;
  state.counters["core_share_per_voice_second"] = mixed / (kVoices * kSeconds);
}
BENCHMARK(BM_Mixed_16Voices60s)->Unit(benchmark::kMillisecond);

// From a play request to its first audible sample in the device's output:
// the request's pass (seek, first refill and, without a fade, the full
// volume) and one device period rendered. Beside it, the
// period's own length is the physical floor of a buffered device.
void BM_PlayRequestToFirstSample(benchmark::State& state) {
  const std::vector<std::uint8_t> wav = fixtures::constant_wav(10000, 44100, 2, 4000);
  platform::FakeClock clock(1000);
  std::atomic<std::uint8_t> quit{0};
  QuietSink sink;
  Messages messages(sink, quit);
  auto owned = std::make_unique<platform::ManualAudioDevice>(48000, 1024);
  platform::ManualAudioDevice& device = *owned;
  SoundSystem system(SoundEnvironment{clock, quit, messages,
                                      [&wav](std::string_view, std::vector<std::uint8_t>& out) {
                                        out = wav;
                                        return true;
                                      }},
                     std::move(owned));
  SoundRecord* r = nullptr;
  {
    auto hold = system.lock();
    r = &system.create_channel(system.root(), false);
    r->format = SoundFormat::kWav;
  }
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.enqueue(*r, SoundOp::kUnload, 0);
    system.enqueue(*r, SoundOp::kLoad, 0, "tone.wav");
    system.run_pass();
    state.ResumeTiming();
    system.enqueue(*r, SoundOp::kPlay, 0);
    bool heard = false;
    for (passes = 0; !heard && passes < 10; ++passes) {
      clock.advance(1);
      system.run_pass();
      const std::vector<float>& out = device.render(device.period_frames());
      for (float v : out) heard = heard || v != 0.0f;
    }
  }
  state.counters["passes_to_first_sample"] = passes;
  state.counters["device_period_ms"] = 1000.0 * 1024 / 48000;
}
BENCHMARK(BM_PlayRequestToFirstSample)->Unit(benchmark::kMicrosecond);

}  // namespace
