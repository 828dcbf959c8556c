// Composition of a 1280x720 scene (opaque background, four 256x256 sprites
// with alpha, a half-transparent message window) full-frame and after one
// sprite moved, with 1 and 2 workers; beside memcpy of one frame and pixman
// compositing the same layers with PIXMAN_OP_OVER. The full frame is also
// composed while a thread of the benchmark's own spins all the time, as
// another program would keep a core busy: 2 workers should then cost no
// more than 1.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <atomic>
#include <cstring>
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

void compose(benchmark::State& state, bool moving) {
  mireta::platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  const mireta::image::PixelRoutines* wide = mireta::image::wide_routines();
  mireta::display::Compositor c(wide ? *wide : mireta::image::packed_routines(), pool, messages);
  Scene s;
  ObjectNode& sprite = *s.nodes[1];
  for (auto _ : state) {
    if (moving) {
      mireta::image::mark_dirty(sprite);
      sprite.layer->x ^= 8;
      mireta::image::mark_dirty(sprite);
    } else {
      s.root.layer->dirty = 1;
      s.root.layer->dirty_rect = {0, 0, kW - 1, kH - 1};
    }
    c.compose_layer_set(s.root, false);
    mireta::display::reset_frame_rects(&s.root);
    benchmark::DoNotOptimize(s.root.layer->image.pixels.data());
  }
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

void BM_MemcpyOneFrame(benchmark::State& state) {
  std::vector<std::uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_MemcpyOneFrame)->UseRealTime();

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
