// Loose-file lookup and read through the engine, side by side with a plain
// std::ifstream read of the same files (the floor), and the cost of a
// missing image name that walks every configured extension next to one
// std::filesystem::exists call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/message_sink.h"
#include "resource/resources.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 500;
constexpr std::size_t kFileBytes = 4096;

struct Game {
  Game() {
    std::random_device seed;
    folder = fs::temp_directory_path() / ("mireta-bench-" + std::to_string(seed()));
    fs::create_directories(folder / "cg");
    std::string content(kFileBytes, 'x');
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(folder / "cg" / ("f" + std::to_string(i) + ".png"), std::ios::binary)
          << content;
    }
  }
  ~Game() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

Game& game() {
  static Game g;
  return g;
}

struct Engine {
  Engine() : resources(messages, {game().folder.string(), "", "save\\"}) {}
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages{sink, quit};
  mireta::resource::Resources resources;
};

void BM_EngineLocateAndRead(benchmark::State& state) {
  Engine engine;
  int i = 0;
  for (auto _ : state) {
    std::string name = "cg\\f" + std::to_string(i++ % kFiles) + ".png";
    mireta::resource::ResourceHandle handle;
    if (engine.resources.locate_resource(name, handle, true) != 1) state.SkipWithError("not found");
    if (engine.resources.read_resource(handle, name) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(handle.data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_EngineLocateAndRead);

void BM_PlainIfstreamRead(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    fs::path path = game().folder / "cg" / ("f" + std::to_string(i++ % kFiles) + ".png");
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_PlainIfstreamRead);

// A name that exists under no extension: every candidate misses, each miss
// also scans the folder for a case-insensitive match.
void BM_EngineMissingImageAllExtensions(benchmark::State& state) {
  Engine engine;
  const std::uint8_t codes[] = {1, 2, 3, 4, 5};
  engine.resources.set_extension_order(mireta::resource::extension_order_from_codes(codes, {}));
  for (auto _ : state) {
    mireta::resource::ResourceHandle handle;
    std::string found;
    benchmark::DoNotOptimize(engine.resources.locate_with_fallback(
        "cg/missing", handle, mireta::resource::ResourceClass::kImage, found));
  }
}
BENCHMARK(BM_EngineMissingImageAllExtensions);

void BM_SingleExistsCall(benchmark::State& state) {
  fs::path path = game().folder / "cg" / "missing.png";
  for (auto _ : state) benchmark::DoNotOptimize(fs::exists(path));
}
BENCHMARK(BM_SingleExistsCall);

}  // namespace
