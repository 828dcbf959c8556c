// Composition of a 1280x720 scene (opaque background, four 256x256 sprites
// with alpha, a half-transparent message window) full-frame and after one
// sprite moved, with 1 and 2 workers; beside memcpy of one frame and pixman
// compositing the same layers with PIXMAN_OP_OVER. The full frame is also
// composed while a thread of the benchmark's own spins all the time, as
// another program would keep a core busy: 2 workers should then cost no
// more than 1. Beside them, what two threads can do at all on this machine:
// a frame copied and a cached blend, by one thread and split between two.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "display/compositor.h"
#include "display/worker_pool.h"
#include "image/layer.h"
#include "image/pixel_routines.h"
#include "platform/message_sink.h"

namespace {

using mireta::image::Layer;
using mireta::image::ObjectNode;

constexpr int kW = 1280, kH = 720;

struct Scene {
  ObjectNode root;
  std::vector<std::unique_ptr<ObjectNode>> nodes;
  std::vector<std::unique_ptr<Layer>> layers;

  Scene() {
    root.is_group = 1;
    root.layer = make(kW, kH, 0, 0, 0xFF203040u, false);
    add(kW, kH, 0, 0, 0xFF405060u, false);
    for (int i = 0; i < 4; ++i) add(256, 256, 100 + 250 * i, 150, 0x80A06040u, true);
    Layer* msg = add(1200, 200, 40, 500, 0xFF101010u, false);
    msg->opacity = 128;
  }
  Layer* make(int w, int h, std::int64_t x, std::int64_t y, std::uint32_t c, bool alpha) {
    auto l = std::make_unique<Layer>();
    l->image.width = w;
    l->image.height = h;
    l->image.per_pixel_alpha = alpha ? 1 : 0;
    l->image.pixels.assign(mireta::image::pixel_buffer_size(w, h), 0);
    for (int p = 0; p < w * h; ++p) std::memcpy(l->image.pixels.data() + 4 * p, &c, 4);
    l->x = x;
    l->y = y;
    layers.push_back(std::move(l));
    return layers.back().get();
  }
  Layer* add(int w, int h, std::int64_t x, std::int64_t y, std::uint32_t c, bool alpha) {
    auto n = std::make_unique<ObjectNode>();
    n->layer = make(w, h, x, y, c, alpha);
    n->parent = &root;
    n->prev = root.last_child;
    if (root.last_child) root.last_child->next = n.get();
    if (!root.first_child) root.first_child = n.get();
    root.last_child = n.get();
    nodes.push_back(std::move(n));
    return nodes.back()->layer;
  }
};

// Keeps one core busy for as long as it lives.
class Spinner {
 public:
  Spinner()
      : thread_([this] {
          while (!stop_.load(std::memory_order_relaxed)) benchmark::ClobberMemory();
        }) {}
  ~Spinner() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

using Clock = std::chrono::steady_clock;

// One compositor over its own scene and pool.
class Rig {
 public:
  explicit Rig(unsigned workers)
      : messages_(sink_, quit_),
        pool_(workers),
        compositor_(mireta::image::wide_routines() ? *mireta::image::wide_routines()
                                                   : mireta::image::packed_routines(),
                    pool_, messages_) {}
  // Composes one frame: the whole picture, or the area one sprite left and
  // entered after moving 8 pixels.
  void frame(bool moving) {
    if (moving) {
      ObjectNode& sprite = *scene_.nodes[1];
      mireta::image::mark_dirty(sprite);
      sprite.layer->x ^= 8;
      mireta::image::mark_dirty(sprite);
    } else {
      scene_.root.layer->dirty = 1;
      scene_.root.layer->dirty_rect = {0, 0, kW - 1, kH - 1};
    }
    compositor_.compose_layer_set(scene_.root, false);
    mireta::display::reset_frame_rects(&scene_.root);
    benchmark::DoNotOptimize(scene_.root.layer->image.pixels.data());
  }
  // The median of a few frames.
  double median_seconds(bool moving) {
    for (int i = 0; i < 5; ++i) frame(moving);
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
      const auto t0 = Clock::now();
      frame(moving);
      times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 20, times.end());
    return times[20];
  }

 private:
  mireta::platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  mireta::Messages messages_;
  mireta::display::WorkerPool pool_;
  mireta::display::Compositor compositor_;
  Scene scene_;
};

// Counters beside the time: with more than one worker, the time as a
// multiple of one worker's median frame taken in the same run and under the
// same load (x_one_worker; 0.625 is 1.6 times faster); for the moving sprite,
// the time as a multiple of a full frame with the same workers
// (x_full_frame).
void compose(benchmark::State& state, bool moving) {
  const auto workers = static_cast<unsigned>(state.range(0));
  Rig rig(workers);
  double one_worker = 0, full_frame = 0;
  if (workers > 1) one_worker = Rig(1).median_seconds(moving);
  if (moving) full_frame = rig.median_seconds(false);
  const auto start = Clock::now();
  for (auto _ : state) rig.frame(moving);
  const double per_frame =
      std::chrono::duration<double>(Clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (one_worker > 0) state.counters["x_one_worker"] = per_frame / one_worker;
  if (full_frame > 0) state.counters["x_full_frame"] = per_frame / full_frame;
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}

void BM_ComposeFullFrame(benchmark::State& state) {
  compose(state, false);
}
void BM_ComposeMovingSprite(benchmark::State& state) {
  compose(state, true);
}
void BM_ComposeFullFrameBusy(benchmark::State& state) {
  Spinner other_program;
  compose(state, false);
}
BENCHMARK(BM_ComposeFullFrame)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_ComposeFullFrameBusy)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_ComposeMovingSprite)->Arg(1)->Arg(2)->UseRealTime();

// The ceiling for two workers on this machine: one frame copied, or a
// blend on rows that stay in the first-level cache, by one thread or split
// between the caller and one helper thread that spins for its half (no
// sleeping, no claiming: the best a pool can do). x_one_thread is the time as a
// multiple of one thread's in the same run: how much faster two threads can
// move a frame through memory at all, and whether the two processors are
// cores of their own (near 0.5 for the cached blend) or share one.
class HalfHelper {
 public:
  explicit HalfHelper(std::function<void(int)> half)
      : half_(std::move(half)), thread_([this] { loop(); }) {}
  ~HalfHelper() {
    stop_ = true;
    generation_.fetch_add(1);
    thread_.join();
  }
  HalfHelper(const HalfHelper&) = delete;
  HalfHelper& operator=(const HalfHelper&) = delete;
  void run_both() {
    const unsigned before = done_.load(std::memory_order_acquire);
    generation_.fetch_add(1, std::memory_order_release);
    half_(0);
    while (done_.load(std::memory_order_acquire) == before) benchmark::ClobberMemory();
  }

 private:
  void loop() {
    unsigned seen = 0;
    for (;;) {
      const unsigned now = generation_.load(std::memory_order_acquire);
      if (now == seen) continue;
      seen = now;
      if (stop_) return;
      half_(1);
      done_.fetch_add(1, std::memory_order_release);
    }
  }
  std::function<void(int)> half_;
  std::atomic<unsigned> generation_{0}, done_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void ceiling(benchmark::State& state, const std::function<void(int part, int parts)>& work) {
  const auto threads = static_cast<int>(state.range(0));
  auto median_one = [&] {
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
      const auto t0 = Clock::now();
      work(0, 1);
      times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 20, times.end());
    return times[20];
  };
  const double one = median_one();
  std::unique_ptr<HalfHelper> helper;
  if (threads == 2) helper = std::make_unique<HalfHelper>([&](int half) { work(half, 2); });
  const auto start = Clock::now();
  for (auto _ : state) {
    if (helper) {
      helper->run_both();
    } else {
      work(0, 1);
    }
  }
  const double per_run =
      std::chrono::duration<double>(Clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["x_one_thread"] = per_run / one;
}

void BM_MemcpyOneFrame(benchmark::State& state) {
  std::vector<std::uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4);
  ceiling(state, [&](int part, int parts) {
    const std::size_t share = a.size() / static_cast<std::size_t>(parts);
    std::memcpy(b.data() + share * static_cast<std::size_t>(part),
                a.data() + share * static_cast<std::size_t>(part), share);
    benchmark::DoNotOptimize(b.data());
  });
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_MemcpyOneFrame)->Arg(1)->Arg(2)->UseRealTime();

// 64 passes of a blend over 16 rows of 256 half-transparent pixels; with two
// threads each does half of the passes on rows of its own.
void BM_CachedBlend(benchmark::State& state) {
  const mireta::image::PixelRoutines* wide = mireta::image::wide_routines();
  const mireta::image::RowFn fn = (wide ? *wide : mireta::image::packed_routines())
                                      .row(mireta::image::RowTable::kAlpha, 0, 256);
  constexpr std::size_t kRow = 4 * 256, kRows = 16;
  constexpr int kPasses = 64;
  const std::vector<std::uint8_t> src(kRow * kRows, 0x80);
  std::vector<std::uint8_t> dst[2] = {std::vector<std::uint8_t>(kRow * kRows, 40),
                                      std::vector<std::uint8_t>(kRow * kRows, 40)};
  ceiling(state, [&](int part, int parts) {
    std::vector<std::uint8_t>& d = dst[part];
    for (int pass = 0; pass < kPasses / parts; ++pass)
      for (std::size_t r = 0; r < kRows; ++r)
        fn(d.data() + kRow * r, src.data() + kRow * r, 256, kRow);
    benchmark::DoNotOptimize(d.data());
  });
}
BENCHMARK(BM_CachedBlend)->Arg(1)->Arg(2)->UseRealTime();

void BM_PixmanFullFrame(benchmark::State& state) {
  Scene s;
  auto image = [](Layer& l, bool alpha) {
    return pixman_image_create_bits(
        alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, l.width(), l.height(),
        reinterpret_cast<std::uint32_t*>(l.image.pixels.data()), l.width() * 4);
  };
  pixman_image_t* dst = image(*s.root.layer, true);
  std::vector<pixman_image_t*> src;
  for (auto& n : s.nodes) src.push_back(image(*n->layer, n->layer->image.per_pixel_alpha != 0));
  const pixman_color_t half_alpha{0, 0, 0, 0x8000};  // the message window's opacity
  pixman_image_t* half = pixman_image_create_solid_fill(&half_alpha);
  for (auto _ : state) {
    for (std::size_t i = 0; i < src.size(); ++i) {
      Layer& l = *s.nodes[i]->layer;
      pixman_image_composite32(i == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, src[i],
                               l.opacity < 256 ? half : nullptr, dst, 0, 0, 0, 0,
                               static_cast<int>(l.x), static_cast<int>(l.y), l.width(), l.height());
    }
    benchmark::DoNotOptimize(s.root.layer->image.pixels.data());
  }
  for (auto* p : src) pixman_image_unref(p);
  pixman_image_unref(half);
  pixman_image_unref(dst);
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_PixmanFullFrame)->UseRealTime();

}  // namespace
