// LAYER_SET end to end in the engine: a 1280 x 720 PNG from a compressed
// pack entry (lookup, read, inflate, decode, normalise, marking), side by
// side with libpng decoding the same PNG bytes from memory alone; and
// property-only calls on 1,000 existing layers per frame, measured against
// the 16.7 ms budget of a 60 Hz frame.
#include <benchmark/benchmark.h>
#include <png.h>

#include <filesystem>
#include <random>
#include <string>

#include "build/game_builder.h"
#include "engine/engine.h"
#include "fixture_writers.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLoadsPerRun = 40;
constexpr int kPropertyFrames = 60;

// Smooth rows with noise, as a photograph-like picture compresses.
std::vector<std::uint8_t> big_png() {
  // A fixed seed makes every run pack the same bytes. About a quarter of the bytes shift a running
  // value by -4 to +4, wrapping modulo 256. Colour channels add 0, 40 or 80 to that value, and
  // alpha is always 255.
  std::mt19937 rng(7);
  mireta::image::fixtures::PngSpec spec{1280, 720, 6, 8, {}};
  spec.samples.resize(std::size_t{1280} * 720 * 4);
  std::uint8_t v = 0;
  for (std::size_t i = 0; i < spec.samples.size(); ++i) {
    if (rng() % 4 == 0) v = static_cast<std::uint8_t>(v + rng() % 9 - 4);
    spec.samples[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(v + (i % 4) * 40);
  }
  return mireta::image::fixtures::write_png(spec);
}

class BenchGame {
 public:
  // Builds the project and main.mrs and writes the game under game/. ok_ stays false if either
  // step fails, and callers then skip the benchmark.
  BenchGame(const std::string& name, const std::string& script)
      : root_(fs::temp_directory_path() / name) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    const std::string project =
        "title = \"bench\"\nscreen = 1280 720\nscript \"main.mrs\"\nGLOBAL INT i = 0\n";
    auto built = mireta::build::build_game({project, {{"main.mrs", script}}});
    std::string error;
    ok_ = built.ok() && mireta::build::write_game(*built.game, root_ / "game", error);
  }
  ~BenchGame() { fs::remove_all(root_); }
  bool ok() const { return ok_; }
  fs::path game() const { return root_ / "game"; }

  // Each call starts a fresh platform and engine, with HOME and XDG_RUNTIME_DIR inside the temp
  // tree, and returns the engine's result.
  int run(std::uint64_t frames) const {
    mireta::platform::HeadlessPlatform platform;
    auto env = std::make_unique<mireta::platform::MapEnvironment>();
    env->vars["HOME"] = root_.string();
    env->vars["XDG_RUNTIME_DIR"] = (root_ / "run").string();
    platform.set_environment(std::move(env));
    mireta::EngineOptions o;
    o.game_dir = game().string();
    o.frames = frames;
    o.fixed_step = true;
    o.headless = true;
    mireta::Engine engine(platform, o);
    return engine.run();
  }

 private:
  fs::path root_;
  bool ok_ = false;
};

void BM_LayerSetPngFromCompressedPack(benchmark::State& state) {
  BenchGame game("mireta-bench-layer-load", "*SYSTEM_START\nLOOP " + std::to_string(kLoadsPerRun) +
                                                "\nLAYER_SET \"bg\" order=1 file=\"cg/big\"\n"
                                                "LOOP_END\nQUIT\n");
  const std::vector<std::uint8_t> png = big_png();
  // The pack goes into the game directory the constructor has just written.
  mireta::pack_tool::write_whole_file(
      game.game() / "data.qpf", mireta::pack_tool::write_pack({{"cg\\big.png", png, 2, true}}));
  if (!game.ok()) state.SkipWithError("game not built");
  // The 10 frames are only a cap, since the script ends with QUIT after its 40 loads. kIsRate with
  // kInvert turns the count into seconds per call; for example, 400 ms per iteration / 40 = 10 ms.
  for (auto _ : state) benchmark::DoNotOptimize(game.run(10));
  // Seconds per LAYER_SET (engine start-up and one composed frame included).
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kLoadsPerRun),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayerSetPngFromCompressedPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngDecodeFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t> png = big_png();
  std::vector<std::uint8_t> pixels(std::size_t{1280} * 720 * 4);
  for (auto _ : state) {
    // Forty decodes per iteration match the engine benchmark's loads, so items processed compare
    // picture for picture.
    for (int i = 0; i < kLoadsPerRun; ++i) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, png.data(), png.size());
      image.format = PNG_FORMAT_BGRA;
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLoadsPerRun);
}
BENCHMARK(BM_LibpngDecodeFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 layers made in the first frame, then every frame moves each one.
void BM_PropertyCallsOn1000LayersPerFrame(benchmark::State& state) {
  // One frame creates the layers and 60 frames move them, which makes 61 WAITs before QUIT.
  const std::string script = R"(*SYSTEM_START
i = 0
LOOP 1000
  LAYER_SET "l" number=i order=1 file=""
  i += 1
LOOP_END
WAIT 1
LOOP )" + std::to_string(kPropertyFrames) +
                             R"(
  i = 0
  LOOP 1000
    LAYER_SET "l" number=i x+=1
    i += 1
  LOOP_END
  WAIT 1
LOOP_END
QUIT
)";
  BenchGame game("mireta-bench-layer-props", script);
  if (!game.ok()) state.SkipWithError("game not built");
  // The 70-frame cap leaves room past the 61 frames the script needs. per_frame divides all the
  // time, including start-up and the creation frame, by 60.
  for (auto _ : state) benchmark::DoNotOptimize(game.run(kPropertyFrames + 10));
  // Seconds per frame of 1,000 calls, beside the 1/60 s budget.
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPropertyFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Reported as the constant 1/60 s, about 16.7 ms, to read per_frame against.
  state.counters["budget"] = 1.0 / 60.0;
}
BENCHMARK(BM_PropertyCallsOn1000LayersPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames without the layer calls: what the engine spends anyway.
void BM_IdleFramesOfTheSameLength(benchmark::State& state) {
  BenchGame idle(
      "mireta-bench-layer-idle",
      "*SYSTEM_START\nLOOP " + std::to_string(kPropertyFrames + 1) + "\nWAIT 1\nLOOP_END\nQUIT\n");
  if (!idle.ok()) state.SkipWithError("game not built");
  for (auto _ : state) benchmark::DoNotOptimize(idle.run(kPropertyFrames + 10));
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPropertyFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleFramesOfTheSameLength)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
