// Loading one 1920 x 1080 RGBA picture: .qcg raw, .qcg compressed with one
// and two workers, and PNG through our decoder beside libpng's simplified
// API alone.
#include <benchmark/benchmark.h>
#include <png.h>

#include <atomic>
#include <random>
#include <vector>

#include "base/messages.h"
#include "fixture_writers.h"
#include "image/decoders.h"
#include "platform/message_sink.h"
#include "qcg_writer.h"

namespace {

using namespace mireta::image;

constexpr int kW = 1920, kH = 1080;

const std::vector<std::uint8_t>& rgba_picture() {
  // Built once and shared by every benchmark. Every channel stays below 256; for example, the far
  // corner's third byte is (1919 + 1079) / 12 = 249. Alpha runs in 64-pixel diagonal bands of 15,
  // 135 and 255.
  static const std::vector<std::uint8_t> pixels = [] {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(0, 7);
    std::vector<std::uint8_t> p(std::size_t{4} * kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        std::uint8_t* q = &p[(std::size_t(y) * kW + x) * 4];
        q[0] = static_cast<std::uint8_t>(x / 8 + noise(rng));
        q[1] = static_cast<std::uint8_t>(y / 5 + noise(rng));
        q[2] = static_cast<std::uint8_t>((x + y) / 12);
        q[3] = static_cast<std::uint8_t>(((x / 64 + y / 64) % 3) * 120 + 15);
      }
    return p;
  }();
  return pixels;
}

struct Quiet final : mireta::platform::MessageSink {
  // Answers every dialog with kOk at once, so a message raised while decoding cannot stop the
  // timed loop.
  mireta::platform::DialogAnswer show(const mireta::platform::DialogRequest&) override {
    return mireta::platform::DialogAnswer::kOk;
  }
};

template <typename Decode>
void run(benchmark::State& state, const std::vector<std::uint8_t>& file, Decode decode) {
  Quiet sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  // One image is reused across iterations, and any non-zero decode result skips the benchmark.
  // Throughput counts decoded RGBA bytes, not file bytes.
  PixelImage image;
  for (auto _ : state) {
    if (decode(file, image, messages) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}

void BM_QcgRaw(benchmark::State& state) {
  const auto file = qcg::write_qcg(kW, kH, rgba_picture(), false);
  run(state, file,
      [](auto& f, PixelImage& i, mireta::Messages& m) { return decode_qcg(f, i, "a", m, 1); });
}
void BM_QcgCompressed(benchmark::State& state) {
  const auto file = qcg::write_qcg(kW, kH, rgba_picture(), true);
  // The worker count comes from the argument, 1 or 2. UseRealTime below keeps wall-clock time as
  // the measure, which includes time spent on any extra threads.
  const int workers = static_cast<int>(state.range(0));
  run(state, file, [workers](auto& f, PixelImage& i, mireta::Messages& m) {
    return decode_qcg(f, i, "a", m, workers);
  });
}
const std::vector<std::uint8_t>& png_file() {
  // Encoded once and shared by both PNG benchmarks, so both decode identical bytes.
  static const auto file = fixtures::write_png({kW, kH, 6, 8, rgba_picture()});
  return file;
}
void BM_PngOurs(benchmark::State& state) {
  run(state, png_file(),
      [](auto& f, PixelImage& i, mireta::Messages& m) { return decode_png(f, i, "a", m); });
}
void BM_PngSimplifiedApi(benchmark::State& state) {
  const auto& file = png_file();
  std::vector<std::uint8_t> out(std::size_t{4} * kW * kH);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads into a reused BGRA buffer. A row stride of 0 lets libpng use the tight width x 4.
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_QcgRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QcgCompressed)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSimplifiedApi)->Unit(benchmark::kMillisecond);

}  // namespace
