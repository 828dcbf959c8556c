// Reading every entry of a large pack through the engine's read path, side
// by side with inflating the same entries directly with libdeflate and with
// zlib; and the start-up scan of 20 packs with 100,000 entries, side by side
// with only reading their index bytes.
//
//   packs_bench [--pack-mb=N] [benchmark options]   (N defaults to 200)
//
// The packs are written below a temporary folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "pack/pack_writer.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "resource/pack_file.h"
#include "resource/pack_index.h"
#include "resource/pack_reader.h"
#include "resource/resources.h"

namespace {

namespace fs = std::filesystem;
namespace pack = mireta::resource::pack;
using mireta::pack_tool::Bytes;
using mireta::pack_tool::PackFile;

// A picture-like block: smooth rows with noise (compresses about 2:1).
Bytes picture(std::size_t n, std::mt19937& rng) {
  // Each byte comes from a running value v that drifts slowly, plus a column term, so neighbouring
  // bytes stay close to one another.
  Bytes out(n);
  std::uint8_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // One draw in four moves v by a step from -4 to 4. rng() % 9 - 4 is unsigned and wraps for
    // steps below zero, but the cast back to uint8_t reduces it modulo 256, so v = 10 with rng() %
    // 9 == 1 gives 7.
    if (rng() % 4 == 0) v = static_cast<std::uint8_t>(v + rng() % 9 - 4);
    // Adds 0, 40 or 80 by position modulo 3, like three interleaved channels; the sum wraps modulo
    // 256 in the cast.
    out[i] = static_cast<std::uint8_t>(v + (i % 3) * 40);
  }
  return out;
}

// Script-like text (compresses about 4:1).
Bytes script(std::size_t n, std::mt19937& rng) {
  // Eight fixed fragments with spaces, CR LF line ends and backslashed paths; rng() % 8 picks each
  // one.
  static const char* words[] = {"LAYER_SET ", "WAIT 10\r\n",   "name=\"cg\\bg01\" ", "x=320 ",
                                "MESSAGE ",   "IF [1000]==1 ", "ENDIF\r\n",          "SOUND_SET "};
  Bytes out;
  while (out.size() < n) {
    const char* w = words[rng() % 8];
    // Whole fragments are appended, so the last one can run past n.
    out.insert(out.end(), w, w + std::strlen(w));
  }
  // Cuts the text to exactly n bytes, possibly in the middle of a fragment.
  out.resize(n);
  return out;
}

// Everything the benchmarks share: the pack files on disk, per-entry copies for the direct
// inflaters, and the engine objects built over them. main owns it and publishes it through the
// global pointer.
struct Workspace {
  fs::path folder;
  std::vector<std::string> names;
  std::vector<Bytes> stored;  // the compressed bytes, for the direct inflaters
  // Uncompressed size of each entry. names, stored, sizes and offsets share one order, the record
  // order of the pack's index.
  std::vector<std::uint32_t> sizes;
  // Where each entry's stored bytes start inside data.qpf, used by the positioned reads.
  std::vector<std::uint64_t> offsets;
  // Sum of the uncompressed sizes, so SetBytesProcessed counts the inflated bytes of one full
  // pass.
  std::uint64_t total = 0;
  std::shared_ptr<const mireta::resource::PackIndex> index;
  mireta::platform::RecordingMessageSink sink;
  // sink and quit are declared before messages because members are built in declaration order and
  // messages is given both of them.
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages{sink, quit};
  std::unique_ptr<mireta::resource::Resources> resources;
  fs::path scan_folder;

  // Removes the whole temporary tree, scan packs included; the error_code overload keeps a failed
  // removal from throwing inside a destructor.
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Set in main just before the benchmarks run and cleared right after; every benchmark dereferences
// it.
Workspace* workspace = nullptr;

// Writes data.qpf with generated entries until their uncompressed total reaches the requested
// size, then reads the pack's own index back to record what the direct benchmarks need for each
// entry.
void build_large_pack(Workspace& w, std::uint64_t megabytes) {
  std::mt19937 rng(7);
  std::vector<PackFile> files;
  std::uint64_t bytes = 0;
  // The size is in MiB: 200 gives 200 << 20 = 209,715,200 bytes. The check comes before each
  // entry, so the last entry can overshoot.
  for (int i = 0; bytes < megabytes << 20; ++i) {
    // Entries 0, 3, 6, ... are scripts and all the others pictures, so two in three entries are
    // pictures.
    bool is_picture = i % 3 != 0;
    // Picture sizes are 1 KiB shifted left by 0 to 13, so from 1 KiB up to 8 MiB in powers of two;
    // script sizes run from 1,024 to 66,559 bytes.
    std::size_t size = is_picture ? std::size_t{1024} << (rng() % 14) : 1024 + rng() % 65536;
    PackFile f;
    // Names use backslash separators, the form later passed to the engine's lookup in
    // BM_EngineReadPath.
    f.name =
        (is_picture ? "cg\\p" : "scripts\\s") + std::to_string(i) + (is_picture ? ".png" : ".txt");
    f.bytes = is_picture ? picture(size, rng) : script(size, rng);
    f.compress = true;
    bytes += size;
    files.push_back(std::move(f));
  }
  Bytes packed = mireta::pack_tool::write_pack(files, {481, 6, true});
  mireta::pack_tool::write_whole_file(w.folder / "data.qpf", packed);
  // The packed bytes move into an in-memory file, so the index is read back without touching disk.
  mireta::platform::MemoryFile memory(std::move(packed));
  pack::PackLocation location{&memory, 0};
  // Reads the header, then the index that header describes; each record gives an entry's name,
  // data offset, stored size and uncompressed size.
  auto records = *pack::read_pack_index(location, pack::read_pack_header(location).header);
  for (const auto& r : records) {
    // A copy of the compressed bytes as stored, so the memory benchmarks inflate without any file
    // access.
    Bytes s(r.stored_size);
    location.read(r.data_offset, s);
    w.stored.push_back(std::move(s));
    w.sizes.push_back(r.size);
    w.offsets.push_back(r.data_offset);
    w.names.push_back(r.name);
    w.total += r.size;
  }
}

// Writes 20 small packs of 5,000 entries each under scan/, 100,000 in all, the count
// BM_ScanTwentyPacks checks for.
void build_scan_packs(Workspace& w) {
  w.scan_folder = w.folder / "scan";
  fs::create_directories(w.scan_folder);
  for (int p = 0; p < 20; ++p) {
    std::vector<PackFile> files;
    for (int i = 0; i < 5000; ++i) {
      // Names stay unique across packs because each one carries its pack number p.
      files.push_back(
          {"p" + std::to_string(p) + "\\f" + std::to_string(i) + ".png", Bytes(16, 1), 2, false});
    }
    mireta::pack_tool::write_whole_file(w.scan_folder / ("d" + std::to_string(p) + ".qpf"),
                                        mireta::pack_tool::write_pack(files));
  }
}

// The full engine path per entry: locate_resource finds the name, and read_resource fills
// handle.data. A fresh handle is used for every entry.
void BM_EngineReadPath(benchmark::State& state) {
  Workspace& w = *workspace;
  for (auto _ : state) {
    for (const auto& name : w.names) {
      mireta::resource::ResourceHandle handle;
      w.resources->locate_resource(name, handle, true);
      // Any nonzero result marks the run as failed.
      if (w.resources->read_resource(handle, name) != 0) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(handle.data.data());
    }
  }
  // One iteration reads every entry, so e.g. 3 iterations over 200 MiB report 600 MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}

void BM_LibdeflateFromMemory(benchmark::State& state) {
  Workspace& w = *workspace;
  // One decompressor serves every entry and every iteration; allocating it stays outside the timed
  // loop.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (std::size_t i = 0; i < w.stored.size(); ++i) {
      // The output is sized to the exact uncompressed size, and this allocation is timed, as it is
      // in the engine path.
      Bytes out(w.sizes[i]);
      std::size_t produced = 0;
      libdeflate_zlib_decompress(d, w.stored[i].data(), w.stored[i].size(), out.data(), out.size(),
                                 &produced);
      benchmark::DoNotOptimize(out.data());
    }
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}

// The floor of the read path: one open, the stored bytes read with one
// positioned read, one inflation - no lookup, no checks.
void BM_PreadThenLibdeflate(benchmark::State& state) {
  Workspace& w = *workspace;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::string path = (w.folder / "data.qpf").string();
  for (auto _ : state) {
    for (std::size_t i = 0; i < w.stored.size(); ++i) {
      // A fresh open for every entry, and the timing includes it.
      auto file = mireta::platform::open_random_access(path);
      Bytes in(w.stored[i].size());
      // Reads exactly the stored bytes at the entry's recorded offset.
      file->read_at(w.offsets[i], in);
      Bytes out(w.sizes[i]);
      std::size_t produced = 0;
      libdeflate_zlib_decompress(d, in.data(), in.size(), out.data(), out.size(), &produced);
      benchmark::DoNotOptimize(out.data());
    }
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}

void BM_ZlibUncompressFromMemory(benchmark::State& state) {
  Workspace& w = *workspace;
  for (auto _ : state) {
    for (std::size_t i = 0; i < w.stored.size(); ++i) {
      Bytes out(w.sizes[i]);
      // length goes in as the buffer size and comes back holding the number of bytes produced.
      uLongf length = out.size();
      uncompress(out.data(), &length, w.stored[i].data(), static_cast<uLong>(w.stored[i].size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.total));
}

void BM_ScanTwentyPacks(benchmark::State& state) {
  Workspace& w = *workspace;
  // The folder is given with a trailing slash.
  mireta::resource::PackScanInput input{w.scan_folder.string() + "/", std::nullopt};
  for (auto _ : state) {
    auto index = mireta::resource::build_pack_index(input, w.messages);
    // A missing index, or any count other than 20 × 5,000 = 100,000 entries, marks the run as
    // failed.
    if (!index || index->entries().size() != 100000) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(index);
  }
}

// The floor of the scan: open each pack and read its header and index bytes.
void BM_ReadTwentyIndexesOnly(benchmark::State& state) {
  Workspace& w = *workspace;
  for (auto _ : state) {
    // The directory listing is redone and timed on every iteration, and every name in scan/ is
    // opened as a pack.
    for (const auto& name : mireta::platform::list_directory(w.scan_folder.string())) {
      auto file = mireta::platform::open_random_access((w.scan_folder / name).string());
      pack::PackLocation location{file.get(), 0};
      auto header = pack::read_pack_header(location);
      Bytes index(header.header.index_length);
      // Reads index_length bytes starting just past the fixed-size header.
      location.read(pack::kHeaderSize, index);
      benchmark::DoNotOptimize(index.data());
    }
  }
}

// The four read-path benchmarks each run for at least 2 seconds; the two scan benchmarks use the
// library's default minimum time.
BENCHMARK(BM_EngineReadPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibdeflateFromMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreadThenLibdeflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibUncompressFromMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanTwentyPacks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTwentyIndexesOnly)->Unit(benchmark::kMillisecond);

// Takes --pack-mb=N out of argv and shifts the other arguments down over it, so
// benchmark::Initialize sees only the rest; returns N in MiB.
std::uint64_t take_size_option(int& argc, char** argv) {
  std::uint64_t megabytes = 200;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--pack-mb=")) {
      // argv[i] + 10 skips the 10 characters of --pack-mb=. A repeated option keeps the last
      // value, and text that is not a number parses as 0.
      megabytes = std::strtoull(argv[i] + 10, nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Zero becomes 1 MiB; with 0 the generation loop would not run, and the large pack would be
  // empty.
  return megabytes == 0 ? 1 : megabytes;
}

}  // namespace

// Builds the whole workspace before any benchmark runs. w outlives RunSpecifiedBenchmarks, and its
// destructor deletes the folder on return.
int main(int argc, char** argv) {
  std::uint64_t megabytes = take_size_option(argc, argv);
  benchmark::Initialize(&argc, argv);
  Workspace w;
  // A random number makes the folder name differ from run to run.
  w.folder =
      fs::temp_directory_path() / ("mireta-pack-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(w.folder);
  build_large_pack(w, megabytes);
  build_scan_packs(w);
  // The engine's index is built over the top folder, where data.qpf lives, and is then shared with
  // the pack source.
  w.index = std::make_shared<const mireta::resource::PackIndex>(
      *mireta::resource::build_pack_index({w.folder.string() + "/", std::nullopt}, w.messages));
  w.resources = std::make_unique<mireta::resource::Resources>(
      w.messages, mireta::resource::ResourceFolders{w.folder.string() + "/",
                                                    w.folder.string() + "/", "save\\"});
  w.resources->set_pack_source(
      std::make_unique<mireta::resource::PackArchiveSource>(w.index, w.messages));
  workspace = &w;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Cleared before w is destroyed, so the pointer never outlives the workspace.
  workspace = nullptr;
  return 0;
}
