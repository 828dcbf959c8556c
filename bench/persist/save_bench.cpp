// A save file of 100,000 integer elements, 10,000 texts and one 1280 x 720
// layer, saved and loaded the way SAVE_DATA and LOAD_DATA do (items built
// and compressed, the image written through the atomic writer; read,
// checked, uncompressed and decoded), beside writing and reading the same
// data's bytes raw. The disk sync is left out of both. Counters: file and
// raw sizes, vs_raw (save or load time / raw time, from the same run).
// Arg 1 saves the same data with a picture drawn like a game screen.
//
// The format fixes the codecs (the block codec for variables, a zlib stream
// for pictures), so the floor a save can reach is its codecs' own time: the
// CodecFloor cases compress (or uncompress) the same three bodies with the
// same codecs and write (or read) only the compressed bytes. vs_codecs is
// the engine's time over that floor, from the same run.
//
// The picture item alone: libdeflate level 9 against zlib's compress2 level
// 9, with both sizes; every libdeflate level (saves use kPictureZlibLevel)
// on this picture and on one drawn like a game screen; and zlib streams
// compressed in parallel chunks.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "persist/save_format.h"
#include "persist/save_items.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace {

using namespace mireta::persist;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kIntegers = 100000;
constexpr std::size_t kTexts = 10000;
constexpr std::int32_t kW = 1280, kH = 720;
constexpr std::int32_t kIntegerBlock = 1, kTextBlock = 2, kLayerBlock = 3;

struct SaveData {
  std::vector<std::int64_t> integers;
  std::vector<std::string> texts;  // CP932
  std::vector<std::uint8_t> pixels;
  std::size_t raw_bytes() const {
    std::size_t n = integers.size() * 8 + pixels.size();
    for (const std::string& t : texts) n += 4 + t.size();
    return n;
  }
};

// Scores and flags, lines of dialogue, and a picture with gradients and
// noise, as games keep them.
std::vector<std::uint8_t> game_picture_pixels();

SaveData make_data() {
  SaveData d;
  std::mt19937 rng(9);
  d.integers.resize(kIntegers);
  for (std::size_t i = 0; i < kIntegers; ++i)
    d.integers[i] = (i % 7 == 0) ? static_cast<std::int64_t>(rng() % 100000) : 0;
  const std::string lines[] = {
      mireta::platform::utf8_to_cp932("「また明日ね」と彼女は笑った。").value(),
      mireta::platform::utf8_to_cp932("選択肢Ａ：港へ行く").value(), "flag_chapter3_seen",
      mireta::platform::utf8_to_cp932("夕暮れの坂道").value()};
  d.texts.resize(kTexts);
  for (std::size_t i = 0; i < kTexts; ++i) d.texts[i] = lines[rng() % 4] + std::to_string(i % 13);
  d.pixels.resize(std::size_t{4} * kW * kH);
  std::uniform_int_distribution<int> noise(0, 7);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      std::uint8_t* p = &d.pixels[(std::size_t(y) * kW + x) * 4];
      p[0] = static_cast<std::uint8_t>(x / 6 + noise(rng));
      p[1] = static_cast<std::uint8_t>(y / 3 + noise(rng));
      p[2] = static_cast<std::uint8_t>((x + y) / 8);
      p[3] = 255;
    }
  return d;
}

// 0: the data above; 1: the same with the picture drawn like a game screen.
const SaveData& data(std::int64_t which = 0) {
  static const SaveData noisy = make_data();
  static const SaveData game = [] {
    SaveData d = make_data();
    d.pixels = game_picture_pixels();
    return d;
  }();
  return which == 0 ? noisy : game;
}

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
  SaveBlocks blocks;
  const std::uint32_t ints[] = {static_cast<std::uint32_t>(kIntegers)};
  const std::uint32_t texts[] = {static_cast<std::uint32_t>(kTexts)};
  scratch.clear();
  write_integer_body(scratch, ints, d.integers);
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
  return mireta::platform::write_file_atomic(path, image, error,
                                             mireta::platform::WriteSync::kUnsynced);
}

// LOAD_DATA of each block: the whole file read and every item checked and
// decoded into fresh values.
bool load(const std::string& path, StandardSaveCodecs& codecs, SaveData& out) {
  const mireta::platform::ReadResult file = mireta::platform::read_file(path);
  if (file.status != mireta::platform::ReadStatus::kOk) return false;
  std::vector<std::uint8_t> body;
  auto item = [&](std::int32_t number) {
    const RecordLookup r = find_record(file.bytes, number);
    return r.fault == SaveFault::kNone && read_item_body(r.block, codecs, body) == ItemFault::kNone;
  };
  if (!item(kIntegerBlock)) return false;
  auto v = parse_variable_body(body);
  if (!v || !read_integers(v->data, kIntegers, out.integers)) return false;
  if (!item(kTextBlock)) return false;
  v = parse_variable_body(body);
  if (!v || read_texts(v->data, kTexts, out.texts) != TextFault::kNone) return false;
  if (!item(kLayerBlock)) return false;
  const LayerBody layer = parse_layer_body(body);
  if (layer.fault != LayerFault::kNone) return false;
  out.pixels.assign(layer.pixels.begin(), layer.pixels.end());
  return true;
}

// The same data written as it lies in memory: numbers, length-prefixed
// texts, pixels.
void raw_write(const SaveData& d, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(d.integers.data(), 8, d.integers.size(), f);
  for (const std::string& t : d.texts) {
    const auto n = static_cast<std::uint32_t>(t.size());
    std::fwrite(&n, 4, 1, f);
    std::fwrite(t.data(), 1, t.size(), f);
  }
  std::fwrite(d.pixels.data(), 1, d.pixels.size(), f);
  std::fclose(f);
}

std::size_t raw_read(const std::string& path, std::vector<std::uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  out.resize(data().raw_bytes());
  const std::size_t n = std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  return n;
}

// The three item bodies, uncompressed, as the save writes them.
struct Bodies {
  std::vector<std::uint8_t> integers, texts, layer;
};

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
  packed.clear();
  codecs.block_compress(b.integers, packed);
  codecs.block_compress(b.texts, packed);
  codecs.zlib_compress(b.layer, kPictureZlibLevel, packed);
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

PackedFiles write_packed(const Folder& folder, StandardSaveCodecs& codecs);

bool codec_floor_read(const PackedFiles& files, StandardSaveCodecs& codecs,
                      std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  const Bodies& b = bodies();
  const auto one = [&](const std::string& path, std::size_t size, bool zlib) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    in.resize(std::filesystem::file_size(path));
    const std::size_t n = std::fread(in.data(), 1, in.size(), f);
    std::fclose(f);
    out.resize(size);
    const std::span<const std::uint8_t> packed(in.data(), n);
    return zlib ? codecs.zlib_uncompress(packed, out) : codecs.block_uncompress(packed, out);
  };
  return one(files.integers, b.integers.size(), false) && one(files.texts, b.texts.size(), false) &&
         one(files.layer, b.layer.size(), true);
}

template <typename F>
double seconds_per_call(F f, int calls) {
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < calls; ++k) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

void BM_SaveFile(benchmark::State& state) {
  const SaveData& d = data(state.range(0));
  Folder folder;
  const std::string path = folder.file("bench.sd");
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> scratch;
  for (auto _ : state) {
    if (!save(d, path, codecs, scratch)) state.SkipWithError("save failed");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["raw_bytes"] = static_cast<double>(d.raw_bytes());
  const double saved = seconds_per_call([&] { save(d, path, codecs, scratch); }, 3);
  const std::string raw = folder.file("bench.raw");
  state.counters["vs_raw"] = saved / seconds_per_call([&] { raw_write(d, raw); }, 10);
  if (state.range(0) != 0) return;  // the codec floor is of the first picture
  std::vector<std::uint8_t> packed;
  const std::string floor = folder.file("bench.codecs");
  state.counters["vs_codecs"] =
      saved / seconds_per_call([&] { codec_floor_write(floor, codecs, packed); }, 3);
}

void BM_LoadFile(benchmark::State& state) {
  const SaveData& d = data(state.range(0));
  Folder folder;
  const std::string path = folder.file("bench.sd");
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> scratch;
  if (!save(d, path, codecs, scratch)) {
    state.SkipWithError("save failed");
    return;
  }
  SaveData loaded;
  for (auto _ : state) {
    if (!load(path, codecs, loaded)) state.SkipWithError("load failed");
  }
  if (loaded.integers != d.integers || loaded.texts != d.texts || loaded.pixels != d.pixels)
    state.SkipWithError("the loaded data differ");
  const std::string raw = folder.file("bench.raw");
  raw_write(d, raw);
  std::vector<std::uint8_t> bytes;
  const double loaded_s = seconds_per_call([&] { load(path, codecs, loaded); }, 5);
  state.counters["vs_raw"] = loaded_s / seconds_per_call([&] { raw_read(raw, bytes); }, 10);
  if (state.range(0) != 0) return;  // the codec floor is of the first picture
  const PackedFiles packed = write_packed(folder, codecs);
  std::vector<std::uint8_t> in, out;
  state.counters["vs_codecs"] =
      loaded_s / seconds_per_call([&] { codec_floor_read(packed, codecs, in, out); }, 5);
}

PackedFiles write_packed(const Folder& folder, StandardSaveCodecs& codecs) {
  const Bodies& b = bodies();
  PackedFiles files{folder.file("i.packed"), folder.file("t.packed"), folder.file("l.packed")};
  const auto one = [&](const std::string& path, std::span<const std::uint8_t> body, bool zlib) {
    std::vector<std::uint8_t> packed;
    if (zlib)
      codecs.zlib_compress(body, kPictureZlibLevel, packed);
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
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data().raw_bytes()));
}

void BM_RawRead(benchmark::State& state) {
  Folder folder;
  const std::string raw = folder.file("bench.raw");
  raw_write(data(), raw);
  std::vector<std::uint8_t> bytes;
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
    out.clear();
    if (!codecs.zlib_compress(body, 9, out)) state.SkipWithError("compress failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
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
  std::vector<std::uint8_t> out(compressBound(body.size()));
  uLongf length = 0;
  for (auto _ : state) {
    length = out.size();
    if (compress2(out.data(), &length, body.data(), body.size(), 9) != Z_OK)
      state.SkipWithError("compress2 failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.counters["bytes"] = static_cast<double>(length);
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> ours;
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

// A picture as games show them: a sky of smooth gradients, flat panels of
// one colour (a message window, buttons), a figure with soft shading and a
// little grain, and lines of text.
std::vector<std::uint8_t> game_picture_pixels() {
  std::vector<std::uint8_t> px(std::size_t{4} * kW * kH);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> grain(0, 3);
  auto put = [&](std::int32_t x, std::int32_t y, int b, int g, int r) {
    std::uint8_t* p = &px[(std::size_t(y) * kW + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    p[3] = 255;
  };
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const bool panel = y >= 520 && y < 700 && x >= 40 && x < 1240;
      const int fx = x - 640, fy = y - 330;
      const bool figure = fx * fx / 4 + fy * fy / 9 < 180 * 180 / 4;
      if (panel) {
        // Text: short strokes on the flat window colour.
        const bool ink = (y - 540) % 36 < 20 && (x / 3 + y / 4) % 11 < 3 && x % 24 < 18;
        put(x, y, ink ? 250 : 40, ink ? 250 : 30, ink ? 250 : 60);
      } else if (figure) {
        const int shade = 180 - (fx * fx + fy * fy) / 900;
        put(x, y, shade - 40 + grain(rng), shade - 20 + grain(rng), shade + grain(rng));
      } else {
        put(x, y, 255 - y / 4, 200 - y / 5, 120 + y / 8);
      }
    }
  return px;
}

std::vector<std::uint8_t> picture_body(int which) {
  if (which == 0) return layer_body();
  std::vector<std::uint8_t> body;
  write_layer_body(body, kW, kH, game_picture_pixels());
  return body;
}

// Each libdeflate level on the bench's noisy picture (arg 0) and on the game
// picture (arg 1): time, size, and the time to uncompress it again.
void BM_PictureLevel(benchmark::State& state) {
  const std::vector<std::uint8_t> body = picture_body(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    if (!codecs.zlib_compress(body, level, out)) state.SkipWithError("compress failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  std::vector<std::uint8_t> back(body.size());
  if (!codecs.zlib_uncompress(out, back) || back != body) state.SkipWithError("no round trip");
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["uncompress_ms"] =
      1e3 * seconds_per_call([&] { codecs.zlib_uncompress(out, back); }, 3);
}

// One zlib stream made of chunks compressed at once on separate threads, as
// parallel gzip tools do: every chunk but the last ends in a sync flush (a
// byte-aligned, non-final block), each starts with the previous chunk's last
// 32 KiB as its dictionary, and the checksums are combined. Args: picture,
// zlib level, chunks (one thread each).
bool parallel_zlib(std::span<const std::uint8_t> in, int level, int chunks,
                   std::vector<std::uint8_t>& out) {
  const std::size_t size = in.size();
  const std::size_t step = (size + static_cast<std::size_t>(chunks) - 1) / chunks;
  std::vector<std::vector<std::uint8_t>> parts(static_cast<std::size_t>(chunks));
  std::vector<uLong> sums(static_cast<std::size_t>(chunks));
  std::vector<char> ok(static_cast<std::size_t>(chunks), 0);
  auto one = [&](int k) {
    const std::size_t begin = std::min(size, step * static_cast<std::size_t>(k));
    const std::size_t end = std::min(size, begin + step);
    const bool last = k == chunks - 1;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (begin > 0) {
      const std::size_t dict = std::min<std::size_t>(begin, 32768);
      deflateSetDictionary(&z, in.data() + begin - dict, static_cast<uInt>(dict));
    }
    std::vector<std::uint8_t>& part = parts[static_cast<std::size_t>(k)];
    part.resize(deflateBound(&z, end - begin) + 16);
    z.next_in = const_cast<Bytef*>(in.data() + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = part.data();
    z.avail_out = static_cast<uInt>(part.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok[static_cast<std::size_t>(k)] = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    part.resize(part.size() - z.avail_out);
    deflateEnd(&z);
    sums[static_cast<std::size_t>(k)] =
        adler32(adler32(0, nullptr, 0), in.data() + begin, static_cast<uInt>(end - begin));
  };
  std::vector<std::thread> threads;
  for (int k = 1; k < chunks; ++k) threads.emplace_back(one, k);
  one(0);
  for (std::thread& t : threads) t.join();
  out.assign({0x78, 0xDA});
  uLong sum = adler32(0, nullptr, 0);
  for (int k = 0; k < chunks; ++k) {
    if (!ok[static_cast<std::size_t>(k)]) return false;
    const std::vector<std::uint8_t>& part = parts[static_cast<std::size_t>(k)];
    out.insert(out.end(), part.begin(), part.end());
    const std::size_t begin = std::min(size, step * static_cast<std::size_t>(k));
    sum = adler32_combine(sum, sums[static_cast<std::size_t>(k)],
                          static_cast<z_off_t>(std::min(size, begin + step) - begin));
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(sum >> shift));
  return true;
}

void BM_PictureZlibChunks(benchmark::State& state) {
  const std::vector<std::uint8_t> body = picture_body(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  const int chunks = static_cast<int>(state.range(2));
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!parallel_zlib(body, level, chunks, out)) state.SkipWithError("compress failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  // The joined stream is one valid zlib stream: the engine's reader takes it.
  StandardSaveCodecs codecs;
  std::vector<std::uint8_t> back(body.size());
  if (!codecs.zlib_uncompress(out, back) || back != body) state.SkipWithError("no round trip");
  state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK(BM_SaveFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCodecFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCodecFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLibdeflate9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureZlib9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLevel)
    ->ArgsProduct({{0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureZlibChunks)
    ->ArgsProduct({{0, 1}, {1, 6, 9}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
