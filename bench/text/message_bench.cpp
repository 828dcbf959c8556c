// The message window's cost against the 60 fps frame budget, drawing with the
// installed fonts: a message revealed one character per frame, a page of
// 300 characters revealed at once (a held skip key) in one display step, and
// a full buffer of 4,095 double-byte characters at once. The counter
// "of_frame_budget" is the time of one display step divided by 16.7 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "base/messages.h"
#include "image/layer.h"
#include "platform/message_sink.h"
#include "text/font_glyph_drawer.h"

namespace {

using namespace mireta;

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

class Keys final : public text::KeyFrames {
 public:
  std::int64_t held_frames(std::int32_t key) const override { return key == 17 ? skip : 0; }
  std::int64_t skip = 0;
};

// n hiragana, cycling through あ..ん (CP932).
std::string hiragana(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back('\x82');
    out.push_back(static_cast<char>(0x9F + i % 83));
  }
  return out;
}

// The installed fonts, enumerated once for every benchmark.
text::Fonts& installed_fonts() {
  static platform::RecordingMessageSink sink;
  static std::atomic<std::uint8_t> quit{0};
  static Messages messages(sink, quit);
  static text::Fonts fonts(text::FontList::enumerate(nullptr), text::default_face_substitutions(),
                           messages);
  return fonts;
}

struct Window {
  Window(std::int32_t width, std::int32_t height) : messages(sink, quit) {
    layer.image.width = width;
    layer.image.height = height;
    layer.image.pixels.assign(image::pixel_buffer_size(width, height), 0);
    node.layer = &layer;
    text::clear_message(message);
    message.auto_wait = 0;
    message.auto_page = 0;
    message.auto_newline = 0;
  }

  // A new message of `chars` characters from the top of the layer.
  void start(const std::string& chars, std::int32_t delay) {
    message.clear_pending = 1;
    text::clear_message(message);
    message.pen_x = message.pen_y = 0;
    message.delay = delay;
    text::append_text(message, chars);
    text::end_message(message);
    waiting = 1;
  }
  void step(std::uint32_t now) {
    text::FontGlyphDrawer drawer(installed_fonts());
    text::MessageDisplay display(message, &node, drawer, keys, messages);
    display.step(waiting, now);
  }

  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages;
  image::Layer layer;
  image::ObjectNode node;
  text::MessageText message;
  Keys keys;
  std::uint8_t waiting = 0;
};

// Times the display steps themselves (not the set-up between them) for the
// frame-budget ratio.
class StepTimer {
 public:
  template <typename F>
  void time(F&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void report(benchmark::State& state) const {
    if (state.iterations() == 0) return;
    state.counters["of_frame_budget"] =
        seconds_ / static_cast<double>(state.iterations()) / kFrameBudgetSeconds;
  }

 private:
  double seconds_ = 0;
};

// One frame of a message revealing a character every 16 ms.
void BM_MessageRevealOneCharacterPerFrame(benchmark::State& state) {
  Window w(640, 240);
  const std::string page = hiragana(300);
  std::uint32_t now = 0;
  w.start(page, 16);
  w.step(now);  // the fonts are enumerated and the first character drawn outside the timing
  StepTimer timer;
  for (auto _ : state) {
    now += 16;
    timer.time([&] { w.step(now); });
    if (w.waiting == 0) {
      state.PauseTiming();
      w.start(page, 16);
      state.ResumeTiming();
    }
  }
  timer.report(state);
}
BENCHMARK(BM_MessageRevealOneCharacterPerFrame);

// A whole message revealed at once, in one display step.
void BM_MessageInstantReveal(benchmark::State& state) {
  const auto chars = static_cast<std::size_t>(state.range(0));
  const std::int32_t side = chars > 1000 ? 1300 : 640;
  Window w(side, side);
  w.keys.skip = 5;
  const std::string text = hiragana(chars);
  std::uint32_t now = 0;
  w.start(text, 16);
  w.step(now);  // the fonts are enumerated and the characters' cells cached outside the timing
  StepTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    w.start(text, 16);
    state.ResumeTiming();
    timer.time([&] { w.step(now += 16); });
  }
  if (w.waiting != 0) state.SkipWithError("the message was not shown to its end");
  timer.report(state);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chars));
}
BENCHMARK(BM_MessageInstantReveal)->Arg(300)->Arg(4095)->Unit(benchmark::kMicrosecond);

}  // namespace
