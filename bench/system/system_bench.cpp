// The resident-file cache with all four groups full, asked for a name it
// does not hold (every resource lookup asks it first), side by side with an
// std::unordered_map keyed by the lower-cased name; and the comma-separated
// reader on 1 MB next to a plain memchr split of the same bytes.
// Goal for the cache: 100 lookups per frame under 1% of a 16.7 ms frame,
// i.e. one miss under 1.67 us.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/messages.h"
#include "platform/message_sink.h"
#include "resource/resources.h"
#include "system/csv_fields.h"

namespace {

using mireta::resource::ResidentCache;

// Every name as long as the missing one, so no comparison stops at the length.
std::string entry_name(int group, int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "cg\\ev%d\\EV%04d.png", group, i);
  return buffer;
}
const std::string kMissing = "cg\\ev9\\ev9999.png";

void fill(ResidentCache& cache) {
  for (int g = 0; g < ResidentCache::kGroups; ++g) {
    for (int i = 0; i < static_cast<int>(ResidentCache::kEntriesPerGroup); ++i)
      cache.add(g, entry_name(g, i), {1, 2, 3}, mireta::resource::FileKind::kPng);
  }
}

void BM_CacheMissAllGroupsFull(benchmark::State& state) {
  ResidentCache cache;
  fill(cache);
  for (auto _ : state) benchmark::DoNotOptimize(cache.find(kMissing));
}
BENCHMARK(BM_CacheMissAllGroupsFull);

void BM_UnorderedMapMissFoldedName(benchmark::State& state) {
  std::unordered_map<std::string, int> index;
  for (int g = 0; g < ResidentCache::kGroups; ++g) {
    for (int i = 0; i < static_cast<int>(ResidentCache::kEntriesPerGroup); ++i)
      index.emplace(mireta::ascii::to_lower(entry_name(g, i)), g);
  }
  for (auto _ : state) {
    // The lookup folds the asked name, as the cache compares without case.
    benchmark::DoNotOptimize(index.find(mireta::ascii::to_lower(kMissing)));
  }
}
BENCHMARK(BM_UnorderedMapMissFoldedName);

// The whole lookup of a missing name: the cache, then the loose files of an
// empty game folder and no packs.
void BM_LocateMissingAllGroupsFull(benchmark::State& state) {
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  mireta::resource::Resources resources(messages, {"/nonexistent-game", "", "save\\"});
  fill(resources.cache());
  for (auto _ : state) {
    mireta::resource::ResourceHandle handle;
    benchmark::DoNotOptimize(resources.locate_resource(kMissing, handle, true));
  }
}
BENCHMARK(BM_LocateMissingAllGroupsFull);

// 1 MB of lines of ten short fields.
const std::vector<std::uint8_t>& csv_megabyte() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> out;
    const std::string line = "name,12,\"quoted, text\",  lead,3.5,x,y,z,\x95\x5C,end\r\n";
    while (out.size() + line.size() <= (1u << 20)) out.insert(out.end(), line.begin(), line.end());
    return out;
  }();
  return data;
}

void BM_CsvReadMegabyte(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = csv_megabyte();
  for (auto _ : state) benchmark::DoNotOptimize(mireta::system::csv_fields(data, 1u << 20));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_CsvReadMegabyte);

// The floor: fields cut at every comma and line feed with memchr, no quotes,
// blanks or double-byte characters considered.
void BM_MemchrSplitMegabyte(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = csv_megabyte();
  for (auto _ : state) {
    std::vector<std::string> fields;
    const char* p = reinterpret_cast<const char*>(data.data());
    const char* end = p + data.size();
    while (p < end) {
      const void* comma = std::memchr(p, ',', static_cast<std::size_t>(end - p));
      const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      const char* stop = static_cast<const char*>(comma != nullptr ? comma : end);
      if (newline != nullptr && static_cast<const char*>(newline) < stop)
        stop = static_cast<const char*>(newline);
      fields.emplace_back(p, stop);
      p = stop + 1;
    }
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_MemchrSplitMegabyte);

}  // namespace
