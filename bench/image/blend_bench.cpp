// Composing a 1280 x 720 layer onto a 1280 x 720 frame, row by row, with the
// plain, SSE2 and AVX2 routine sets (argument 0, 1, 2), beside pixman's OVER
// and MULTIPLY on premultiplied pixels, SDL's alpha blit and a memcpy of one
// frame (the ceiling). Every compose benchmark also reports its time as a
// multiple of a memcpy of one frame timed in the same run (x_memcpy).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "image/pixel_routines.h"

namespace {

using namespace mireta::image;

constexpr int kW = 1280, kH = 720;
// One frame is 4 bytes per pixel: 4 x 1280 x 720 = 3,686,400 bytes.
constexpr std::size_t kBytes = std::size_t{4} * kW * kH;

enum class AlphaKind { kSprite, kRandom };

// The fixed seed means every run composes the same pixels. The buffer has 64 bytes past the frame
// that stay zero and that compose's row loop never reaches.
std::vector<std::uint8_t> make_layer(AlphaKind kind) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> p(kBytes + 64);
  for (std::size_t i = 0; i < kBytes; i += 4) {
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<std::uint8_t>(byte(rng));
    const std::size_t x = (i / 4) % kW, y = (i / 4) / kW;
    // Alpha is drawn for every pixel. The sprite case then replaces it everywhere except in the
    // outline ring.
    int a = byte(rng);
    if (kind == AlphaKind::kSprite) {
      // Opaque discs on a clear field, anti-aliased over a 2-pixel outline.
      const int dx = int(x % 160) - 80, dy = int(y % 120) - 60;
      const int dist2 = dx * dx + dy * dy;
      a = dist2 < 52 * 52 ? 255 : dist2 > 54 * 54 ? 0 : byte(rng);
    }
    p[i + 3] = static_cast<std::uint8_t>(a);
  }
  return p;
}

std::vector<std::uint8_t> make_frame() {
  std::vector<std::uint8_t> p(kBytes + 64);
  // Any byte pattern is used for colour, then alpha is set to 255 across the frame area so the
  // destination is opaque.
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 13);
  for (std::size_t i = 3; i < kBytes; i += 4) p[i] = 255;
  return p;
}

using Clock = std::chrono::steady_clock;

// The median of a few memcpy calls of one frame, taken once per run.
double memcpy_seconds() {
  // A function-local static, computed once on the first call from 31 timings. nth_element at index
  // 15 places the median there, so one slow copy cannot skew x_memcpy.
  static const double seconds = [] {
    std::vector<std::uint8_t> a(kBytes, 1), b(kBytes, 2);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
      const auto t0 = Clock::now();
      std::memcpy(b.data(), a.data(), kBytes);
      benchmark::DoNotOptimize(b.data());
      times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return times[15];
  }();
  return seconds;
}

void report_ratio(benchmark::State& state, Clock::time_point start) {
  // Wall time since start is averaged over iterations, with at least 1 as the divisor. For
  // example, 2 ms per frame against a 0.5 ms copy reports x_memcpy = 4.
  const double per_frame =
      std::chrono::duration<double>(Clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["x_memcpy"] = per_frame / memcpy_seconds();
}

void compose(benchmark::State& state, const PixelRoutines* r, RowTable table, int mode, int opacity,
             AlphaKind kind) {
  // Of the three sets, only wide_routines can give null; the other two are references.
  if (r == nullptr) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  // Computes the static median before start is taken, so its 31 copies are not charged to this
  // benchmark's ratio.
  memcpy_seconds();
  const auto layer = make_layer(kind);
  auto frame = make_frame();
  // The row routine is picked once, outside the timed loop, from the table, mode and opacity.
  const RowFn fn = r->row(table, mode, opacity);
  const std::size_t stride = std::size_t{4} * kW;
  const auto start = Clock::now();
  for (auto _ : state) {
    // Each call gets the same row of frame and layer at offset 5,120 x y bytes, plus the opacity
    // and that stride.
    for (int y = 0; y < kH; ++y)
      fn(frame.data() + stride * y, layer.data() + stride * y, opacity, stride);
    // Makes the frame writes count as observable, so the row loop cannot be optimised away.
    benchmark::ClobberMemory();
  }
  report_ratio(state, start);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_Memcpy(benchmark::State& state) {
  const auto src = make_layer(AlphaKind::kRandom);
  // Uses the same buffers a compose benchmark uses, so the ceiling moves the same amount of
  // memory. It reports no x_memcpy.
  auto dst = make_frame();
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy);

const PixelRoutines* set(int which) {
  // 0 selects plain, 1 selects packed, and any other value selects the wide set.
  return which == 0 ? &plain_routines() : which == 1 ? &packed_routines() : wide_routines();
}

void BM_Mode0Sprite(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kAlpha, 0, 256, AlphaKind::kSprite);
}
void BM_Mode0Random(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kAlpha, 0, 256, AlphaKind::kRandom);
}
void BM_Mode0Opacity128(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kAlpha, 0, 128, AlphaKind::kRandom);
}
void BM_Mode0PlainCopy(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kPlain, 0, 256, AlphaKind::kRandom);
}
void BM_MultiplyAlpha(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kAlpha, 3, 256, AlphaKind::kRandom);
}
void BM_MultiplyPlain128(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kPlain, 3, 128, AlphaKind::kRandom);
}
void BM_SoftLightAlpha(benchmark::State& s) {
  compose(s, set(int(s.range(0))), RowTable::kAlpha, 15, 256, AlphaKind::kRandom);
}
BENCHMARK(BM_Mode0Sprite)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Mode0Random)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Mode0Opacity128)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Mode0PlainCopy)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_MultiplyAlpha)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_MultiplyPlain128)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SoftLightAlpha)->Arg(0)->Arg(1)->Arg(2);

// Every formula mode, per-pixel alpha at full opacity: {mode, set}.
void BM_FormulaModeAlpha(benchmark::State& s) {
  // range(0) is the mode and range(1) the routine set, in the order ArgsProduct lists them.
  compose(s, set(int(s.range(1))), RowTable::kAlpha, int(s.range(0)), 256, AlphaKind::kRandom);
}
// Every formula mode without alpha at opacity 200: {mode, set}.
void BM_FormulaModePlain200(benchmark::State& s) {
  compose(s, set(int(s.range(1))), RowTable::kPlain, int(s.range(0)), 200, AlphaKind::kRandom);
}
// Modes 1 to 18 times three sets gives 54 runs for each of these two benchmarks.
BENCHMARK(BM_FormulaModeAlpha)->ArgsProduct({benchmark::CreateDenseRange(1, 18, 1), {0, 1, 2}});
BENCHMARK(BM_FormulaModePlain200)->ArgsProduct({benchmark::CreateDenseRange(1, 18, 1), {0, 1, 2}});

// pixman wants premultiplied a8r8g8b8.
std::vector<std::uint32_t> premultiplied(AlphaKind kind) {
  const auto layer = make_layer(kind);
  std::vector<std::uint32_t> out(std::size_t(kW) * kH);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = &layer[4 * i];
    const std::uint32_t a = p[3];
    // Source bytes 0, 1 and 2 land in the low, middle and high colour bytes, each scaled by alpha.
    // For example, a = 128 and byte 255 give 255 x 128 / 255 = 128.
    out[i] = a << 24 | (p[2] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[0] * a / 255);
  }
  return out;
}

void pixman_compose(benchmark::State& state, pixman_op_t op, AlphaKind kind, int opacity) {
  auto src_pixels = premultiplied(kind);
  // The destination starts opaque, with alpha byte 0xFF.
  auto dst_pixels = std::vector<std::uint32_t>(std::size_t(kW) * kH, 0xFF336699u);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src_pixels.data(), kW * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst_pixels.data(), kW * 4);
  pixman_image_t* mask = nullptr;
  // Opacity 256 uses no mask. Below that, a solid mask carries opacity x 256 as its 16-bit alpha;
  // for example, 128 gives 32,768.
  if (opacity < 256) {
    const pixman_color_t c = {0, 0, 0, static_cast<std::uint16_t>(opacity * 256)};
    mask = pixman_image_create_solid_fill(&c);
  }
  // Computes the static memcpy median before start is taken, as compose does.
  memcpy_seconds();
  const auto start = Clock::now();
  for (auto _ : state) {
    // One call composites the whole 1280 x 720 image instead of row by row.
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  report_ratio(state, start);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
void BM_PixmanOverSprite(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_OVER, AlphaKind::kSprite, 256);
}
void BM_PixmanOverRandom(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_OVER, AlphaKind::kRandom, 256);
}
void BM_PixmanOverOpacity128(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_OVER, AlphaKind::kRandom, 128);
}
void BM_PixmanMultiply(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_MULTIPLY, AlphaKind::kRandom, 256);
}
BENCHMARK(BM_PixmanOverSprite);
BENCHMARK(BM_PixmanOverRandom);
BENCHMARK(BM_PixmanOverOpacity128);
void BM_PixmanScreen(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_SCREEN, AlphaKind::kRandom, 256);
}
void BM_PixmanOverlay(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_OVERLAY, AlphaKind::kRandom, 256);
}
void BM_PixmanSoftLight(benchmark::State& s) {
  pixman_compose(s, PIXMAN_OP_SOFT_LIGHT, AlphaKind::kRandom, 256);
}
BENCHMARK(BM_PixmanMultiply);
BENCHMARK(BM_PixmanScreen);
BENCHMARK(BM_PixmanOverlay);
BENCHMARK(BM_PixmanSoftLight);

void BM_SdlBlitBlend(benchmark::State& state) {
  auto layer = make_layer(AlphaKind::kRandom);
  auto frame = make_frame();
  // Both surfaces wrap the existing vectors without copying them, so the vectors must outlive the
  // surfaces freed below.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(layer.data(), kW, kH, 32, kW * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kW, kH, 32, kW * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
  // The blend mode makes the blit weigh by source alpha instead of copying.
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  for (auto _ : state) {
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_SdlBlitBlend);

}  // namespace
