// Presentation of a 1280x720 frame in a 1920x1080 window: our bilinear
// scaling (both variants, 1 and 2 workers), the upload to an SDL streaming
// texture through the platform layer (dummy video driver), and the two
// together; beside libswscale's bilinear scaling of the same frame.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>

#include "display/scalers.h"
#include "display/worker_pool.h"
#include "image/pixel_image.h"
#include "platform/platform.h"

namespace {

using mireta::display::BilinearVariant;
using mireta::image::PixelImage;

// The 1280x720 source is scaled 1.5 times in each direction to fill the 1920x1080 window.
constexpr int kSrcW = 1280, kSrcH = 720, kDstW = 1920, kDstH = 1080;

// Each pixel's colour comes from its index times a constant, wrapped in 32-bit unsigned
// arithmetic; the shift keeps 24 bits and the OR sets the top byte to 0xFF.
PixelImage picture(int w, int h) {
  PixelImage p;
  p.width = w;
  p.height = h;
  // The buffer is sized by pixel_buffer_size, while the loop writes only the first 4 * w * h
  // bytes.
  p.pixels.assign(mireta::image::pixel_buffer_size(w, h), 0);
  for (int i = 0; i < w * h; ++i) {
    const std::uint32_t c = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    std::memcpy(p.pixels.data() + 4 * i, &c, 4);
  }
  return p;
}

// state.range(0) sets the pool's worker count; both variants share this setup so only the variant
// differs.
void scale(benchmark::State& state, BilinearVariant variant) {
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage dst = picture(kDstW, kDstH);
  for (auto _ : state) {
    mireta::display::scale_whole_bilinear(dst, src, variant, &pool);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  // Items are whole frames, so the report reads as frames per second.
  state.SetItemsProcessed(state.iterations());
}
void BM_OurBilinearSerial(benchmark::State& state) {
  scale(state, BilinearVariant::kSerial);
}
void BM_OurBilinearParallel(benchmark::State& state) {
  scale(state, BilinearVariant::kParallel);
}
BENCHMARK(BM_OurBilinearSerial)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurBilinearParallel)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OurNearest(benchmark::State& state) {
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage dst = picture(kDstW, kDstH);
  for (auto _ : state) {
    // The source rectangle is given by inclusive corners, 0,0 to 1279,719: the whole picture.
    mireta::display::scale_nearest(dst, src, 0, 0, kSrcW - 1, kSrcH - 1, &pool);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}
BENCHMARK(BM_OurNearest)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// libswscale, BGRA to BGRA, bilinear, with its own slice threads.
void BM_SwscaleBilinear(benchmark::State& state) {
  // Every option must be set before sws_init_context; if initialisation fails, the benchmark is
  // skipped and the context freed.
  SwsContext* ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", kSrcW, 0);
  av_opt_set_int(ctx, "srch", kSrcH, 0);
  av_opt_set_int(ctx, "dstw", kDstW, 0);
  av_opt_set_int(ctx, "dsth", kDstH, 0);
  av_opt_set_int(ctx, "src_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "dst_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_BILINEAR, 0);
  // threads sets libswscale's slice threads, matched to our worker counts of 1 and 2.
  av_opt_set_int(ctx, "threads", state.range(0), 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    state.SkipWithError("sws_init_context failed");
    sws_freeContext(ctx);
    return;
  }
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage dst = picture(kDstW, kDstH);
  // BGRA is one packed plane, so only the first pointer and stride are used and the rest are null
  // and zero.
  const std::uint8_t* in[4] = {src.pixels.data(), nullptr, nullptr, nullptr};
  const int in_stride[4] = {kSrcW * 4, 0, 0, 0};
  std::uint8_t* out[4] = {dst.pixels.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {kDstW * 4, 0, 0, 0};
  for (auto _ : state) {
    // A slice starting at row 0 with kSrcH rows hands over the whole picture in one call.
    sws_scale(ctx, in, in_stride, 0, kSrcH, out, out_stride);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  sws_freeContext(ctx);
}
BENCHMARK(BM_SwscaleBilinear)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The SDL side of presenting: upload, copy to the window, present.
struct SdlWindow {
  std::unique_ptr<mireta::platform::Platform> platform;
  bool ok = false;
  SdlWindow() {
    // The last argument 0 means an SDL_VIDEODRIVER already set in the environment is kept.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    platform = mireta::platform::make_sdl_platform();
    // With no platform or no window, ok stays false and both SDL benchmarks skip with an error.
    if (!platform) return;
    mireta::platform::WindowSpec spec;
    spec.title_utf8 = "present";
    spec.width = kDstW;
    spec.height = kDstH;
    // Window 0 is the one present draws into.
    ok = platform->video().open_window(0, spec);
  }
  // dst_w and dst_h are always the window size, whatever the frame's own size.
  void present(const PixelImage& p) {
    mireta::platform::PresentFrame f;
    f.pixels = p.pixels.data();
    f.width = p.width;
    f.height = p.height;
    f.dst_w = kDstW;
    f.dst_h = kDstH;
    platform->video().present(0, f);
  }
};

void BM_SdlUploadAndPresent(benchmark::State& state) {
  SdlWindow window;
  if (!window.ok) {
    state.SkipWithError("no SDL window");
    return;
  }
  // The frame is already at window size, so this times the upload, copy and present alone.
  const PixelImage frame = picture(kDstW, kDstH);
  for (auto _ : state) window.present(frame);
}
BENCHMARK(BM_SdlUploadAndPresent)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole present step as the engine runs it: scale, then upload.
void BM_ScaleAndPresent(benchmark::State& state) {
  SdlWindow window;
  if (!window.ok) {
    state.SkipWithError("no SDL window");
    return;
  }
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage dst = picture(kDstW, kDstH);
  for (auto _ : state) {
    // The same pool and destination are reused each frame, so the time is the scaling plus the
    // upload, with no allocation.
    mireta::display::scale_whole_bilinear(dst, src, BilinearVariant::kParallel, &pool);
    window.present(dst);
  }
}
BENCHMARK(BM_ScaleAndPresent)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
