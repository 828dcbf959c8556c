// The resident-file cache with all four groups full, asked for a name it
// does not hold (every resource lookup asks it first), side by side with an
// std::unordered_map keyed by the lower-cased name; and the comma-separated
// reader on 1 MB next to a plain memchr split of the same bytes.
// Goal for the cache: 100 lookups per frame under 1% of a 16.7 ms frame,
// i.e. one miss under 1.67 us.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/messages.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "resource/resources.h"
#include "system/csv_fields.h"

namespace {

namespace fs = std::filesystem;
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

// A game folder nobody has touched for an hour, whose "cg\ev9" folder holds
// 500 pictures but not the one asked for.
struct QuietGame {
  QuietGame() {
    std::random_device seed;
    folder = fs::temp_directory_path() / ("mireta-bench-" + std::to_string(seed()));
    fs::create_directories(folder / "cg" / "ev9");
    for (int i = 0; i < 500; ++i)
      std::ofstream(folder / "cg" / "ev9" / ("ev" + std::to_string(i) + ".png")) << "x";
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& p : {folder, folder / "cg", folder / "cg" / "ev9"})
      fs::last_write_time(p, past);
  }
  ~QuietGame() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

QuietGame& quiet_game() {
  static QuietGame game;
  return game;
}

// The whole lookup of a missing name: the cache, then the loose files of the
// game folder (a miss remembered, checked against its folder's stamp) and no
// packs.
void BM_LocateMissingAllGroupsFull(benchmark::State& state) {
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  mireta::resource::Resources resources(messages, {quiet_game().folder.string(), "", "save\\"});
  fill(resources.cache());
  for (auto _ : state) {
    mireta::resource::ResourceHandle handle;
    benchmark::DoNotOptimize(resources.locate_resource(kMissing, handle, true));
  }
}
BENCHMARK(BM_LocateMissingAllGroupsFull);

// What every miss cost before misses were remembered: the walk through the
// folders, reading the last one whole for a match in another case.
void BM_LooseWalkMissing(benchmark::State& state) {
  const std::string base = quiet_game().folder.string();
  for (auto _ : state)
    benchmark::DoNotOptimize(mireta::platform::resolve_path(base, "cg/ev9/ev9999.png"));
}
BENCHMARK(BM_LooseWalkMissing);

// The floor of a remembered miss: one look at the folder.
void BM_FolderStampOnly(benchmark::State& state) {
  const std::string folder = (quiet_game().folder / "cg" / "ev9").string();
  for (auto _ : state) benchmark::DoNotOptimize(mireta::platform::folder_stamp(folder));
}
BENCHMARK(BM_FolderStampOnly);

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

// The reader as CSV_READ runs it: one pass, every field a view of the data.
void BM_CsvReadMegabyte(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = csv_megabyte();
  for (auto _ : state) {
    std::vector<std::string_view> fields;
    mireta::system::for_each_csv_field(data, [&](std::string_view field) {
      fields.push_back(field);
      return true;
    });
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_CsvReadMegabyte);

// The same reader handing out a std::string per field.
void BM_CsvFieldsAsStringsMegabyte(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = csv_megabyte();
  for (auto _ : state) benchmark::DoNotOptimize(mireta::system::csv_fields(data, 1u << 20));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_CsvFieldsAsStringsMegabyte);

// The floor: fields cut at every comma and line feed with memchr, no quotes,
// blanks or double-byte characters considered; a `Field` (std::string or
// std::string_view) per field.
template <typename Field>
void memchr_split_megabyte(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = csv_megabyte();
  for (auto _ : state) {
    std::vector<Field> fields;
    const char* p = reinterpret_cast<const char*>(data.data());
    const char* end = p + data.size();
    while (p < end) {
      const void* comma = std::memchr(p, ',', static_cast<std::size_t>(end - p));
      const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      const char* stop = static_cast<const char*>(comma != nullptr ? comma : end);
      if (newline != nullptr && static_cast<const char*>(newline) < stop)
        stop = static_cast<const char*>(newline);
      fields.emplace_back(p, static_cast<std::size_t>(stop - p));
      p = stop + 1;
    }
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void BM_MemchrSplitStringsMegabyte(benchmark::State& state) {
  memchr_split_megabyte<std::string>(state);
}
BENCHMARK(BM_MemchrSplitStringsMegabyte);

// The same floor handing out views, as the engine's reader does.
void BM_MemchrSplitViewsMegabyte(benchmark::State& state) {
  memchr_split_megabyte<std::string_view>(state);
}
BENCHMARK(BM_MemchrSplitViewsMegabyte);

}  // namespace
