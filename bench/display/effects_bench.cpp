// IMAGE_EFFECT's per-frame work, each beside a reference in the same run:
//  - resizing 1920x1080 to 1280x720 and to 2560x1440 with each filter at 1
//    and 2 workers, beside libswscale's bilinear, bicubic and Lanczos at the
//    same sizes (2 slice threads where ours has 2 workers);
//  - the running-sum box blur of a 1920x1080 picture at radius 1, 16 and
//    256 (flat across the radius) beside the directly summed blur (growing
//    with it) and memcpy of the picture;
//  - cross-fade and mask transition of two 1280x720 layers beside memcpy
//    of one frame.
#include <benchmark/benchmark.h>
extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <random>

#include "base/messages.h"
#include "display/resize_filters.h"
#include "display/worker_pool.h"
#include "image/layer_operations.h"
#include "image/pixel_routines.h"
#include "platform/message_sink.h"

namespace {

using mireta::image::PixelImage;

PixelImage picture(int w, int h) {
  PixelImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(mireta::image::pixel_buffer_size(w, h), 0);
  std::mt19937 r(5);
  for (std::size_t i = 0; i < std::size_t{4} * w * h; ++i)
    p.pixels[i] = static_cast<std::uint8_t>(r());
  return p;
}

constexpr int kSrcW = 1920, kSrcH = 1080;
struct Size {
  int w, h;
};
constexpr Size kOutputs[] = {{1280, 720}, {2560, 1440}};

struct Leaf {
  mireta::image::ObjectNode node;
  mireta::image::Layer layer;
  Leaf(int w, int h) {
    layer.image = picture(w, h);
    node.layer = &layer;
  }
};

// Arguments: filter mode, output size index, workers.
void BM_Resize(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const Size out = kOutputs[state.range(1)];
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(2)));
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  Leaf s(kSrcW, kSrcH), d(out.w, out.h);
  const mireta::display::ResizeGeometry g{
      0, 0, (kSrcW - 1) * 100, (kSrcH - 1) * 100, out.w * 100, out.h * 100};
  for (auto _ : state) {
    mireta::display::resize_layer(s.node, &d.node, g, mode, &pool, messages);
    benchmark::DoNotOptimize(d.layer.image.pixels.data());
  }
}
BENCHMARK(BM_Resize)
    ->ArgsProduct({{10, 21, 31, 41, 51}, {0, 1}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: SWS flag, output size index, threads.
void BM_Swscale(benchmark::State& state) {
  const Size out = kOutputs[state.range(1)];
  SwsContext* ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", kSrcW, 0);
  av_opt_set_int(ctx, "srch", kSrcH, 0);
  av_opt_set_int(ctx, "dstw", out.w, 0);
  av_opt_set_int(ctx, "dsth", out.h, 0);
  av_opt_set_int(ctx, "src_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "dst_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "sws_flags", state.range(0), 0);
  av_opt_set_int(ctx, "threads", state.range(2), 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    state.SkipWithError("sws_init_context failed");
    sws_freeContext(ctx);
    return;
  }
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage dst = picture(out.w, out.h);
  const std::uint8_t* in[4] = {src.pixels.data(), nullptr, nullptr, nullptr};
  const int in_stride[4] = {kSrcW * 4, 0, 0, 0};
  std::uint8_t* outp[4] = {dst.pixels.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {out.w * 4, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(ctx, in, in_stride, 0, kSrcH, outp, out_stride);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  sws_freeContext(ctx);
}
BENCHMARK(BM_Swscale)
    ->ArgsProduct({{SWS_BILINEAR, SWS_BICUBIC, SWS_LANCZOS}, {0, 1}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void blur(benchmark::State& state, bool running_sums) {
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage out = picture(kSrcW, kSrcH);
  const mireta::image::EffectArea area{0, 0, kSrcW - 1, kSrcH - 1};
  for (auto _ : state) {
    mireta::image::box_blur(
        src, area, out,
        {static_cast<std::int32_t>(state.range(0)), true, true, false, false, running_sums});
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
void BM_BoxBlurRunningSums(benchmark::State& state) {
  blur(state, true);
}
void BM_BoxBlurDirect(benchmark::State& state) {
  blur(state, false);
}
BENCHMARK(BM_BoxBlurRunningSums)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlurDirect)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

// Argument: picture height (1080 for the blur's picture, 720 for a frame).
void BM_MemcpyPicture(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0)), w = h == 720 ? 1280 : kSrcW;
  const PixelImage src = picture(w, h);
  PixelImage dst = picture(w, h);
  for (auto _ : state) {
    std::memcpy(dst.pixels.data(), src.pixels.data(), std::size_t{4} * w * h);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
}
BENCHMARK(BM_MemcpyPicture)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

void BM_Crossfade720(benchmark::State& state) {
  Leaf a(1280, 720), b(1280, 720), out(1280, 720);
  const mireta::image::PixelRoutines& pr = mireta::image::packed_routines();
  for (auto _ : state) {
    mireta::image::crossfade_layers(pr, a.layer, b.layer, out.layer, 0, 0, 100);
    benchmark::DoNotOptimize(out.layer.image.pixels.data());
  }
}
BENCHMARK(BM_Crossfade720)->Unit(benchmark::kMillisecond);

void BM_MaskTransition720(benchmark::State& state) {
  Leaf a(1280, 720), b(1280, 720), mask(1280, 720), out(1280, 720);
  for (auto _ : state) {
    mireta::image::mask_transition(a.layer, b.layer, mask.layer, out.layer, 0, 0, 100, 64);
    benchmark::DoNotOptimize(out.layer.image.pixels.data());
  }
}
BENCHMARK(BM_MaskTransition720)->Unit(benchmark::kMillisecond);

}  // namespace
