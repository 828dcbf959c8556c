// A save file of 100,000 integer elements, 10,000 texts and one 1280 x 720
// layer, saved and loaded the way SAVE_DATA and LOAD_DATA do (items built
// and compressed, the image written through the atomic writer; read,
// checked, uncompressed and decoded), beside writing and reading the same
// data's bytes raw. The disk sync is left out of both. Counters: file and
// raw sizes, vs_raw (save or load time / raw time, from the same run).
//
// The format fixes the codecs (the block codec for variables, a zlib stream
// for pictures), so the floor a save can reach is its codecs' own time: the
// CodecFloor cases compress (or uncompress) the same three bodies with the
// same codecs and write (or read) only the compressed bytes. vs_codecs is
// the engine's time over that floor, from the same run.
//
// The picture item alone: libdeflate level 9 (what saves use) against
// zlib's compress2 level 9, with both sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "persist/save_format.h"
#include "persist/save_items.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace {

using namespace mireta::persist;
using Clock = std::chrono::steady_clock;

// These counts size both the generated data and the element counts the loader checks against.
constexpr std::size_t kIntegers = 100000;
constexpr std::size_t kTexts = 10000;
// Layer size in pixels; at 4 bytes each the picture takes 1280 × 720 × 4 = 3,686,400 bytes.
constexpr std::int32_t kW = 1280, kH = 720;
// Save block numbers counted from 1; blocks is indexed by number minus 1.
constexpr std::int32_t kIntegerBlock = 1, kTextBlock = 2, kLayerBlock = 3;

// The data that one save holds, in the form the raw writer puts on disk.
struct SaveData {
  std::vector<std::int64_t> integers;
  std::vector<std::string> texts;  // CP932
  std::vector<std::uint8_t> pixels;
  // Bytes raw_write produces: 8 per integer, a 4-byte length plus the text for each string, and
  // the pixels. The integers alone take 100,000 × 8 = 800,000 bytes.
  std::size_t raw_bytes() const {
    std::size_t n = integers.size() * 8 + pixels.size();
    for (const std::string& t : texts) n += 4 + t.size();
    return n;
  }
};

// Scores and flags, lines of dialogue, and a picture with gradients and
// noise, as games keep them.
SaveData make_data() {
  // Seeded with 9, so every run builds the same data.
  SaveData d;
  std::mt19937 rng(9);
  d.integers.resize(kIntegers);
  for (std::size_t i = 0; i < kIntegers; ++i)
    d.integers[i] = (i % 7 == 0) ? static_cast<std::int64_t>(rng() % 100000) : 0;
  // Four source lines, three of them converted from UTF-8 to CP932 and one plain ASCII.
  const std::string lines[] = {
      mireta::platform::utf8_to_cp932("「また明日ね」と彼女は笑った。").value(),
      mireta::platform::utf8_to_cp932("選択肢Ａ：港へ行く").value(), "flag_chapter3_seen",
      mireta::platform::utf8_to_cp932("夕暮れの坂道").value()};
  d.texts.resize(kTexts);
  // Each text is a random line with i % 13 appended, so only 0 to 12 tell repeats apart.
  for (std::size_t i = 0; i < kTexts; ++i) d.texts[i] = lines[rng() % 4] + std::to_string(i % 13);
  // 4 bytes per pixel, stored row after row.
  d.pixels.resize(std::size_t{4} * kW * kH);
  std::uniform_int_distribution<int> noise(0, 7);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      std::uint8_t* p = &d.pixels[(std::size_t(y) * kW + x) * 4];
      // Channels 0 and 1 are gradients over x and y with noise from 0 to 7. Their largest values,
      // 1279 / 6 + 7 = 220 and 719 / 3 + 7 = 246, fit in a byte, as does channel 2's (1279 + 719)
      // / 8 = 249. Channel 3 is always 255.
      p[0] = static_cast<std::uint8_t>(x / 6 + noise(rng));
      p[1] = static_cast<std::uint8_t>(y / 3 + noise(rng));
      p[2] = static_cast<std::uint8_t>((x + y) / 8);
      p[3] = 255;
    }
  return d;
}

// Built once on first use through a function-local static, then shared by every benchmark.
const SaveData& data() {
  static const SaveData d = make_data();
  return d;
}

// A temporary folder named after the process id, created on construction and removed with all its
// contents on destruction. Two live Folder objects in one process name the same path; each
// benchmark here holds only one.
class Folder {
 public:
  Folder()
      : path_(std::filesystem::temp_directory_path() /
              ("mireta-save-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// SAVE_DATA of the three blocks, then SAVE_DATA file=: a new file.
bool save(const SaveData& d, const std::string& path, StandardSaveCodecs& codecs,
          std::vector<std::uint8_t>& scratch) {
  // One list of items per block; block number n is blocks[n - 1].
  SaveBlocks blocks;
  // A one-entry list holding the element count, passed to the body writer.
  const std::uint32_t ints[] = {static_cast<std::uint32_t>(kIntegers)};
  const std::uint32_t texts[] = {static_cast<std::uint32_t>(kTexts)};
  // scratch is cleared before each body so the bodies do not run together, while its capacity
  // carries over between calls.
  scratch.clear();
  write_integer_body(scratch, ints, d.integers);
  // append_item compresses the body through codecs into its block; any failure stops the save
  // before the file is touched.
  if (!append_item(blocks[kIntegerBlock - 1], ItemKind::kVariable, 0, scratch, codecs))
    return false;
  scratch.clear();
  write_text_body(scratch, texts, d.texts);
  if (!append_item(blocks[kTextBlock - 1], ItemKind::kVariable, 0, scratch, codecs)) return false;
  scratch.clear();
  write_layer_body(scratch, kW, kH, d.pixels);
  if (!append_item(blocks[kLayerBlock - 1], ItemKind::kLayer, 0, scratch, codecs)) return false;
  const std::vector<std::uint8_t> image = new_save_image(blocks);
  int error = 0;
  // kUnsynced leaves out the disk sync; error is filled in but never reported.
  return mireta::platform::write_file_atomic(path, image, error,
                                             mireta::platform::WriteSync::kUnsynced);
}

// LOAD_DATA of each block: the whole file read and every item checked and
// decoded into fresh values.
bool load(const std::string& path, StandardSaveCodecs& codecs, SaveData& out) {
  // Reads the whole file into memory before any record is looked up.
  const mireta::platform::ReadResult file = mireta::platform::read_file(path);
  if (file.status != mireta::platform::ReadStatus::kOk) return false;
  std::vector<std::uint8_t> body;
  // Finds the record for a block number and reads its item into body. Each call overwrites body,
  // so each body is parsed before the next lookup.
  auto item = [&](std::int32_t number) {
    const RecordLookup r = find_record(file.bytes, number);
    return r.fault == SaveFault::kNone && read_item_body(r.block, codecs, body) == ItemFault::kNone;
  };
  if (!item(kIntegerBlock)) return false;
  auto v = parse_variable_body(body);
  // Both the parse and the integer read must succeed, with exactly kIntegers values.
  if (!v || !read_integers(v->data, kIntegers, out.integers)) return false;
  if (!item(kTextBlock)) return false;
  v = parse_variable_body(body);
  if (!v || read_texts(v->data, kTexts, out.texts) != TextFault::kNone) return false;
  if (!item(kLayerBlock)) return false;
  // The layer body is parsed from the same buffer, and its pixels are copied into out.
  const LayerBody layer = parse_layer_body(body);
  if (layer.fault != LayerFault::kNone) return false;
  out.pixels.assign(layer.pixels.begin(), layer.pixels.end());
  return true;
}

// The same data written as it lies in memory: numbers, length-prefixed
// texts, pixels.
void raw_write(const SaveData& d, const std::string& path) {
  // If the open fails, nothing is written and the caller is not told.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  // Integers are written in the machine's own byte order, 8 bytes each.
  std::fwrite(d.integers.data(), 8, d.integers.size(), f);
  for (const std::string& t : d.texts) {
    const auto n = static_cast<std::uint32_t>(t.size());
    std::fwrite(&n, 4, 1, f);
    std::fwrite(t.data(), 1, t.size(), f);
  }
  std::fwrite(d.pixels.data(), 1, d.pixels.size(), f);
  std::fclose(f);
}

// Reads up to raw_bytes() bytes into out and returns how many arrived; a missing file gives 0 and
// leaves out untouched.
std::size_t raw_read(const std::string& path, std::vector<std::uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  // out is sized to raw_bytes() even when the file is shorter; only the returned count tells how
  // much was read.
  out.resize(data().raw_bytes());
  const std::size_t n = std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  return n;
}

// The three item bodies, uncompressed, as the save writes them.
struct Bodies {
  std::vector<std::uint8_t> integers, texts, layer;
};

// Built once with the same writers that save uses, so the floor cases compress exactly the bytes a
// save does.
const Bodies& bodies() {
  static const Bodies b = [] {
    const SaveData& d = data();
    Bodies out;
    const std::uint32_t ints[] = {static_cast<std::uint32_t>(kIntegers)};
    const std::uint32_t texts[] = {static_cast<std::uint32_t>(kTexts)};
    write_integer_body(out.integers, ints, d.integers);
    write_text_body(out.texts, texts, d.texts);
    write_layer_body(out.layer, kW, kH, d.pixels);
    return out;
  }();
  return b;
}

// The codecs alone: the three bodies compressed and the compressed bytes
// written, nothing else.
void codec_floor_write(const std::string& path, StandardSaveCodecs& codecs,
                       std::vector<std::uint8_t>& packed) {
  const Bodies& b = bodies();
  // packed is cleared once, then receives all three outputs in turn.
  packed.clear();
  codecs.block_compress(b.integers, packed);
  codecs.block_compress(b.texts, packed);
  // The picture body goes through the zlib stream at level 9, the same level used in write_packed
  // and in the picture benchmarks.
  codecs.zlib_compress(b.layer, 9, packed);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(packed.data(), 1, packed.size(), f);
  std::fclose(f);
}

// Reads the three compressed streams (kept apart, in one file each) and
// uncompresses them into buffers of the known sizes.
struct PackedFiles {
  std::string integers, texts, layer;
};

// Declared here because BM_LoadFile uses it before its definition below.
PackedFiles write_packed(const Folder& folder, StandardSaveCodecs& codecs);

// Reads each compressed file whole and uncompresses it into out, sized to that body's known
// length; in and out are reused from call to call.
bool codec_floor_read(const PackedFiles& files, StandardSaveCodecs& codecs,
                      std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  const Bodies& b = bodies();
  const auto one = [&](const std::string& path, std::size_t size, bool zlib) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // The input buffer is sized from the file's size on disk, and that lookup is part of the timed
    // work.
    in.resize(std::filesystem::file_size(path));
    const std::size_t n = std::fread(in.data(), 1, in.size(), f);
    std::fclose(f);
    out.resize(size);
    // Only the bytes actually read are handed to the codec.
    const std::span<const std::uint8_t> packed(in.data(), n);
    return zlib ? codecs.zlib_uncompress(packed, out) : codecs.block_uncompress(packed, out);
  };
  // Stops at the first file that fails to open or uncompress.
  return one(files.integers, b.integers.size(), false) && one(files.texts, b.texts.size(), false) &&
         one(files.layer, b.layer.size(), true);
}

// Average wall time of one call over the given number of calls, taken with the monotonic steady
// clock. It runs outside the benchmark loop and feeds only the ratio counters.
template <typename F>
double seconds_per_call(F f, int calls) {
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < calls; ++k) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

void BM_SaveFile(benchmark::State& state) {
  const SaveData& d = data();
  Folder folder;
  const std::string path = folder.file("bench.sd");
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> scratch;
  for (auto _ : state) {
    if (!save(d, path, codecs, scratch)) state.SkipWithError("save failed");
  }
  // Size of the file left by the last save.
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["raw_bytes"] = static_cast<double>(d.raw_bytes());
  // Save time is measured again over 3 calls, so each ratio compares times taken in the same
  // moment; e.g. 60 ms saved over 4 ms raw gives vs_raw = 15.
  const double saved = seconds_per_call([&] { save(d, path, codecs, scratch); }, 3);
  const std::string raw = folder.file("bench.raw");
  state.counters["vs_raw"] = saved / seconds_per_call([&] { raw_write(d, raw); }, 10);
  std::vector<std::uint8_t> packed;
  const std::string floor = folder.file("bench.codecs");
  state.counters["vs_codecs"] =
      saved / seconds_per_call([&] { codec_floor_write(floor, codecs, packed); }, 3);
}

void BM_LoadFile(benchmark::State& state) {
  const SaveData& d = data();
  Folder folder;
  const std::string path = folder.file("bench.sd");
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> scratch;
  // One save before the loop makes the file that every load reads; if it fails, nothing else runs.
  if (!save(d, path, codecs, scratch)) {
    state.SkipWithError("save failed");
    return;
  }
  // loaded is reused across iterations, and each load fills it again.
  SaveData loaded;
  for (auto _ : state) {
    if (!load(path, codecs, loaded)) state.SkipWithError("load failed");
  }
  // Checks the last load's result against the source data, after the timing.
  if (loaded.integers != d.integers || loaded.texts != d.texts || loaded.pixels != d.pixels)
    state.SkipWithError("the loaded data differ");
  const std::string raw = folder.file("bench.raw");
  // Writes the raw file that raw_read times against.
  raw_write(d, raw);
  std::vector<std::uint8_t> bytes;
  const double loaded_s = seconds_per_call([&] { load(path, codecs, loaded); }, 5);
  state.counters["vs_raw"] = loaded_s / seconds_per_call([&] { raw_read(raw, bytes); }, 10);
  // One compressed file per body, written once before the floor is timed.
  const PackedFiles packed = write_packed(folder, codecs);
  std::vector<std::uint8_t> in, out;
  state.counters["vs_codecs"] =
      loaded_s / seconds_per_call([&] { codec_floor_read(packed, codecs, in, out); }, 5);
}

// Compresses each body with the codec the save uses for it and writes it to its own file, so
// codec_floor_read can size each input from its file.
PackedFiles write_packed(const Folder& folder, StandardSaveCodecs& codecs) {
  const Bodies& b = bodies();
  PackedFiles files{folder.file("i.packed"), folder.file("t.packed"), folder.file("l.packed")};
  const auto one = [&](const std::string& path, std::span<const std::uint8_t> body, bool zlib) {
    std::vector<std::uint8_t> packed;
    if (zlib)
      codecs.zlib_compress(body, 9, packed);
    else
      codecs.block_compress(body, packed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(packed.data(), 1, packed.size(), f);
    std::fclose(f);
  };
  one(files.integers, b.integers, false);
  one(files.texts, b.texts, false);
  one(files.layer, b.layer, true);
  return files;
}

// file_bytes here is the total compressed size of the three bodies, with no save framing around
// them.
void BM_SaveCodecFloor(benchmark::State& state) {
  Folder folder;
  const std::string path = folder.file("bench.codecs");
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> packed;
  for (auto _ : state) codec_floor_write(path, codecs, packed);
  state.counters["file_bytes"] = static_cast<double>(packed.size());
}

void BM_LoadCodecFloor(benchmark::State& state) {
  Folder folder;
  StandardSaveCodecs codecs;
  const PackedFiles files = write_packed(folder, codecs);
  std::vector<std::uint8_t> in, out;
  for (auto _ : state) {
    if (!codec_floor_read(files, codecs, in, out)) state.SkipWithError("uncompress failed");
  }
}

void BM_RawWrite(benchmark::State& state) {
  Folder folder;
  const std::string raw = folder.file("bench.raw");
  for (auto _ : state) raw_write(data(), raw);
  // Bytes per iteration are the raw size, so this throughput compares directly with BM_RawRead.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data().raw_bytes()));
}

void BM_RawRead(benchmark::State& state) {
  Folder folder;
  const std::string raw = folder.file("bench.raw");
  raw_write(data(), raw);
  std::vector<std::uint8_t> bytes;
  // DoNotOptimize keeps the read count, and with it the read, from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(raw_read(raw, bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data().raw_bytes()));
}

// The layer item's body (lead, layer image, pixels) as saves compress it.
std::vector<std::uint8_t> layer_body() {
  std::vector<std::uint8_t> body;
  write_layer_body(body, kW, kH, data().pixels);
  return body;
}

void BM_PictureLibdeflate9(benchmark::State& state) {
  const std::vector<std::uint8_t> body = layer_body();
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    // Cleared on every pass so the output does not grow across iterations.
    out.clear();
    if (!codecs.zlib_compress(body, 9, out)) state.SkipWithError("compress failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  // bytes is the compressed size from the last iteration; ms is one extra call, timed outside the
  // loop.
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["ms"] = 1e3 * seconds_per_call(
                                   [&] {
                                     out.clear();
                                     codecs.zlib_compress(body, 9, out);
                                   },
                                   1);
}

void BM_PictureZlib9(benchmark::State& state) {
  const std::vector<std::uint8_t> body = layer_body();
  // Sized to compressBound, the most that compress2 can need, so level 9 always has room.
  std::vector<std::uint8_t> out(compressBound(body.size()));
  uLongf length = 0;
  for (auto _ : state) {
    // length is reset on every pass because compress2 overwrites it with the compressed size.
    length = out.size();
    if (compress2(out.data(), &length, body.data(), body.size(), 9) != Z_OK)
      state.SkipWithError("compress2 failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.counters["bytes"] = static_cast<double>(length);
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> ours;
  // Both compressors are timed once more, one call each, so libdeflate_ms and ms come from the
  // same run and sit side by side in one row.
  const double libdeflate_s = seconds_per_call(
      [&] {
        ours.clear();
        codecs.zlib_compress(body, 9, ours);
      },
      1);
  const double zlib_s = seconds_per_call(
      [&] {
        uLongf n = out.size();
        compress2(out.data(), &n, body.data(), body.size(), 9);
      },
      1);
  state.counters["ms"] = 1e3 * zlib_s;
  state.counters["libdeflate_bytes"] = static_cast<double>(ours.size());
  state.counters["libdeflate_ms"] = 1e3 * libdeflate_s;
}

// Benchmarks run in registration order: the save group, then the load group, then the two picture
// compressors.
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCodecFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCodecFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLibdeflate9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureZlib9)->Unit(benchmark::kMillisecond);

}  // namespace
