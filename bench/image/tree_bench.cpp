// Looking up a node by resolved path among 10, 1,000 and 10,000 siblings
// and 8 levels deep, beside an std::unordered_map lookup of the same names;
// and moving a node to a new key (re-insertion into the sorted list).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/messages.h"
#include "image/object_trees.h"
#include "platform/message_sink.h"

namespace {

using namespace mireta::image;

struct Quiet final : mireta::platform::MessageSink {
  mireta::platform::DialogAnswer show(const mireta::platform::DialogRequest&) override {
    return mireta::platform::DialogAnswer::kOk;
  }
};

struct Fixture {
  // sink and quit are declared above messages, so they are built before messages takes them; keep
  // that order. Depth 1 puts the leaves under W0, while depth 8 nests W0/g1/.../g7 and puts them
  // under g7.
  explicit Fixture(int siblings, int depth) : messages(sink, quit) {
    trees.create(64, 64, messages);
    std::string group = "W0";
    for (int level = 1; level < depth; ++level) {
      group += "/g" + std::to_string(level);
      create_node(trees.display.top, group, true, 0, messages);
    }
    // Each leaf's path also goes into map with the same index, so both lookup benchmarks search
    // identical names.
    for (int i = 0; i < siblings; ++i) {
      paths.push_back(group + "/layer" + std::to_string(i));
      create_node(trees.display.top, paths.back(), false, i, messages);
      map.emplace(paths.back(), i);
    }
  }
  Quiet sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages;
  ObjectTrees trees;
  std::vector<std::string> paths;
  std::unordered_map<std::string, int> map;
};

void BM_FindNode(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) {
    // Walks the siblings in order, one lookup per iteration, wrapping at the end.
    benchmark::DoNotOptimize(
        find_node(f.trees.display.top, f.paths[i++ % f.paths.size()], NodeKind::kLeaf, f.messages));
  }
}
void BM_UnorderedMapFind(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.map.find(f.paths[i++ % f.paths.size()]));
}
void BM_SetOrderKey(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)), 1);
  // Always moves the first leaf, with keys cycling from 0 to n - 1; for example, 0 to 9 with 10
  // siblings.
  ObjectNode* node = find_node(f.trees.display.top, f.paths[0], NodeKind::kLeaf, f.messages);
  std::int64_t key = 0;
  for (auto _ : state) set_order_key(*node, key++ % state.range(0));
}
BENCHMARK(BM_FindNode)->Args({10, 1})->Args({1000, 1})->Args({10000, 1})->Args({10, 8});
BENCHMARK(BM_UnorderedMapFind)->Args({10, 1})->Args({1000, 1})->Args({10000, 1})->Args({10, 8});
BENCHMARK(BM_SetOrderKey)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
