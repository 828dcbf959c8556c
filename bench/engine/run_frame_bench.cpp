// The cost of an idle frame through the real engine, beside a bare SDL event
// loop on the same machine; and start-up to the first frame of a large game.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "qbn_writer/minimal_game.h"

namespace {

namespace fs = std::filesystem;
using mireta::qbn_writer::MinimalGameOptions;

class TempGame {
 public:
  // Deletes whatever an earlier run left at the same temp path, then creates run/ for the runtime
  // directory and writes the game under game/. The destructor removes the whole tree again.
  TempGame(const std::string& name, const MinimalGameOptions& options)
      : root_(fs::temp_directory_path() / name) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    mireta::qbn_writer::write_minimal_game(root_ / "game", options);
  }
  ~TempGame() { fs::remove_all(root_); }
  // Each call builds a new headless platform whose HOME and XDG_RUNTIME_DIR point inside root_, so
  // the engine's per-user paths resolve under the temp tree.
  std::unique_ptr<mireta::platform::HeadlessPlatform> platform() const {
    auto p = std::make_unique<mireta::platform::HeadlessPlatform>();
    auto env = std::make_unique<mireta::platform::MapEnvironment>();
    env->vars["HOME"] = root_.string();
    env->vars["XDG_RUNTIME_DIR"] = (root_ / "run").string();
    p->set_environment(std::move(env));
    return p;
  }
  mireta::EngineOptions options(std::uint64_t frames) const {
    mireta::EngineOptions o;
    o.game_dir = (root_ / "game").string();
    o.frames = frames;
    o.fixed_step = true;  // no pacing sleeps
    o.headless = true;
    return o;
  }

 private:
  fs::path root_;
};

constexpr std::uint64_t kFramesPerRun = 100000;

void BM_EngineIdleFrames(benchmark::State& state) {
  const MinimalGameOptions quit_at_once;
  TempGame game("mireta-bench-idle", quit_at_once);
  auto platform = game.platform();
  for (auto _ : state) {
    // Each iteration makes a new Engine over the shared platform, so it pays start-up plus 100,000
    // frames. Items processed counts frames, which gives time per idle frame.
    mireta::Engine engine(*platform, game.options(kFramesPerRun));
    benchmark::DoNotOptimize(engine.run());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFramesPerRun));
}
BENCHMARK(BM_EngineIdleFrames)->Unit(benchmark::kMillisecond);

void BM_BareSdlPollEventLoop(benchmark::State& state) {
  // The dummy driver lets SDL_Init succeed without a display. If it still fails, the benchmark is
  // skipped and SDL_Quit is never reached.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (auto _ : state) {
    // Each of the 100,000 passes stands for one frame and drains the queue until SDL_PollEvent
    // returns 0.
    for (std::uint64_t i = 0; i < kFramesPerRun; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) benchmark::DoNotOptimize(e);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFramesPerRun));
  SDL_Quit();
}
BENCHMARK(BM_BareSdlPollEventLoop)->Unit(benchmark::kMillisecond);

// 1,000 scripts and 10,000 labels; the run ends after its first frame.
void BM_StartUpToFirstFrame(benchmark::State& state) {
  MinimalGameOptions options;
  // Copies the default options' first script until there are 1,000, so the default options must
  // hold at least one script.
  options.scripts.resize(1000, options.scripts[0]);
  for (int i = 0; i < 10000; ++i) {
    // The third field cycles from 0 to 999; for example, label 1234 gets 234.
    options.labels.push_back({"LABEL_" + std::to_string(i), 0, static_cast<std::uint16_t>(i % 1000),
                              0, 0, std::nullopt});
  }
  TempGame game("mireta-bench-startup", options);
  auto platform = game.platform();
  for (auto _ : state) {
    // One frame per run, so the time is mostly loading and start-up.
    mireta::Engine engine(*platform, game.options(1));
    benchmark::DoNotOptimize(engine.run());
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
