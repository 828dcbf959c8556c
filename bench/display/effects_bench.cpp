// IMAGE_EFFECT's per-frame work, each beside a reference in the same run:
//  - resizing 1920x1080 to 1280x720 and to 2560x1440 with each filter at 1
//    and 2 workers, beside libswscale's bilinear, bicubic and Lanczos at the
//    same sizes (2 slice threads where ours has 2 workers);
//  - the running-sum box blur of a 1920x1080 picture at radius 1, 16 and
//    256 (flat across the radius) beside the directly summed blur (growing
//    with it) and memcpy of the picture;
//  - cross-fade and mask transition of two 1280x720 layers at 1 and 2
//    workers beside memcpy of one frame.
// Each of ours also reports its ratio to the reference measured in the same
// run: x_swscale (libswscale's same filter, size and thread count; the
// supersampled filter against its bilinear, nearest against its point
// sampling) or x_memcpy (memcpy of the same picture).
#include <benchmark/benchmark.h>
extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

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

using Clock = std::chrono::steady_clock;

// The median time of a few calls of `f`.
double median_seconds(const std::function<void()>& f, int calls) {
  std::vector<double> times;
  for (int i = 0; i < calls; ++i) {
    const auto t0 = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::nth_element(times.begin(), times.begin() + calls / 2, times.end());
  return times[static_cast<std::size_t>(calls / 2)];
}

double seconds_per_iteration(const benchmark::State& state, Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count() /
         static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// memcpy of one w x h picture, taken once per size and run.
double memcpy_seconds(int w, int h) {
  const PixelImage src = picture(w, h);
  PixelImage dst = picture(w, h);
  return median_seconds(
      [&] {
        std::memcpy(dst.pixels.data(), src.pixels.data(), std::size_t{4} * w * h);
        benchmark::DoNotOptimize(dst.pixels.data());
      },
      31);
}
double frame_memcpy_seconds() {
  static const double seconds = memcpy_seconds(1280, 720);
  return seconds;
}
double picture_memcpy_seconds() {
  static const double seconds = memcpy_seconds(kSrcW, kSrcH);
  return seconds;
}

// One libswscale context from the 1920x1080 picture to `out`.
class Swscale {
 public:
  Swscale(int flags, Size out, int threads) : out_(out) {
    ctx_ = sws_alloc_context();
    av_opt_set_int(ctx_, "srcw", kSrcW, 0);
    av_opt_set_int(ctx_, "srch", kSrcH, 0);
    av_opt_set_int(ctx_, "dstw", out.w, 0);
    av_opt_set_int(ctx_, "dsth", out.h, 0);
    av_opt_set_int(ctx_, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(ctx_, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(ctx_, "sws_flags", flags, 0);
    av_opt_set_int(ctx_, "threads", threads, 0);
    if (sws_init_context(ctx_, nullptr, nullptr) < 0) {
      sws_freeContext(ctx_);
      ctx_ = nullptr;
    }
    src_ = picture(kSrcW, kSrcH);
    dst_ = picture(out.w, out.h);
  }
  ~Swscale() { sws_freeContext(ctx_); }
  Swscale(const Swscale&) = delete;
  Swscale& operator=(const Swscale&) = delete;
  bool ok() const { return ctx_ != nullptr; }
  void run() {
    const std::uint8_t* in[4] = {src_.pixels.data(), nullptr, nullptr, nullptr};
    const int in_stride[4] = {kSrcW * 4, 0, 0, 0};
    std::uint8_t* outp[4] = {dst_.pixels.data(), nullptr, nullptr, nullptr};
    const int out_stride[4] = {out_.w * 4, 0, 0, 0};
    sws_scale(ctx_, in, in_stride, 0, kSrcH, outp, out_stride);
    benchmark::DoNotOptimize(dst_.pixels.data());
  }

 private:
  SwsContext* ctx_ = nullptr;
  Size out_;
  PixelImage src_, dst_;
};

int swscale_flags_for(int mode) {
  switch (mode) {
    case 10:
      return SWS_POINT;
    case 31:
      return SWS_BICUBIC;
    case 51:
      return SWS_LANCZOS;
    default:
      return SWS_BILINEAR;
  }
}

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
  Swscale reference(swscale_flags_for(mode), out, static_cast<int>(state.range(2)));
  const double reference_seconds = reference.ok() ? median_seconds([&] { reference.run(); }, 5) : 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    mireta::display::resize_layer(s.node, &d.node, g, mode, &pool, messages);
    benchmark::DoNotOptimize(d.layer.image.pixels.data());
  }
  if (reference_seconds > 0)
    state.counters["x_swscale"] = seconds_per_iteration(state, start) / reference_seconds;
}
BENCHMARK(BM_Resize)
    ->ArgsProduct({{10, 21, 31, 41, 51}, {0, 1}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: SWS flag, output size index, threads.
void BM_Swscale(benchmark::State& state) {
  Swscale sws(static_cast<int>(state.range(0)), kOutputs[state.range(1)],
              static_cast<int>(state.range(2)));
  if (!sws.ok()) {
    state.SkipWithError("sws_init_context failed");
    return;
  }
  for (auto _ : state) sws.run();
}
BENCHMARK(BM_Swscale)
    ->ArgsProduct({{SWS_BILINEAR, SWS_BICUBIC, SWS_LANCZOS}, {0, 1}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void blur(benchmark::State& state, bool running_sums) {
  const PixelImage src = picture(kSrcW, kSrcH);
  PixelImage out = picture(kSrcW, kSrcH);
  const mireta::image::EffectArea area{0, 0, kSrcW - 1, kSrcH - 1};
  const auto start = Clock::now();
  for (auto _ : state) {
    mireta::image::box_blur(
        src, area, out,
        {static_cast<std::int32_t>(state.range(0)), true, true, false, false, running_sums});
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["x_memcpy"] = seconds_per_iteration(state, start) / picture_memcpy_seconds();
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

// The pixel workers as the layer operations' row splitter.
mireta::image::RowSplitter splitter(mireta::display::WorkerPool& pool) {
  return [&pool](std::int32_t count, const mireta::image::RowRangeFn& run) {
    pool.run_job(0, count, [&run](unsigned, mireta::display::RowRange r) { run(r.begin, r.end); });
  };
}

// Argument: workers.
void BM_Crossfade720(benchmark::State& state) {
  Leaf a(1280, 720), b(1280, 720), out(1280, 720);
  const mireta::image::PixelRoutines& pr = mireta::image::select_pixel_routines(false, true);
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const mireta::image::RowSplitter split = splitter(pool);
  const auto start = Clock::now();
  for (auto _ : state) {
    mireta::image::crossfade_layers(pr, a.layer, b.layer, out.layer, 0, 0, 100, &split);
    benchmark::DoNotOptimize(out.layer.image.pixels.data());
  }
  state.counters["x_memcpy"] = seconds_per_iteration(state, start) / frame_memcpy_seconds();
}
BENCHMARK(BM_Crossfade720)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: workers.
void BM_MaskTransition720(benchmark::State& state) {
  Leaf a(1280, 720), b(1280, 720), mask(1280, 720), out(1280, 720);
  const mireta::image::PixelRoutines& pr = mireta::image::select_pixel_routines(false, true);
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const mireta::image::RowSplitter split = splitter(pool);
  const auto start = Clock::now();
  for (auto _ : state) {
    mireta::image::mask_transition(pr, a.layer, b.layer, mask.layer, out.layer, 0, 0, 100, 64,
                                   &split);
    benchmark::DoNotOptimize(out.layer.image.pixels.data());
  }
  state.counters["x_memcpy"] = seconds_per_iteration(state, start) / frame_memcpy_seconds();
}
BENCHMARK(BM_MaskTransition720)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
