// Movie playback measured beside FFmpeg alone, in one run:
// - decode only: libavformat + libavcodec reading the same file, no
//   conversion (the floor any player pays);
// - our pipeline: demux, decode and BGRA conversion at the output size
//   through MovieDecoder, then the present step laying each picture over
//   window 0 (WindowComposer::frame_with_overlay);
// for a 1280 x 720 30 fps MPEG-1 movie, and a 640 x 480 one converted to
// 640 x 480 and to 1920 x 1080 (bilinear). Counters: pictures per second,
// how many times real time (goal: 4x and more), and the pipeline's time as
// a ratio to decode only (goal: 1.3 and less). The present step alone is
// reported per picture against the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "display/window_composer.h"
#include "image/layer.h"
#include "image/object_node.h"
#include "image/pixel_routines.h"
#include "movie_fixtures.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "sound/movie_decoder.h"

namespace {

using namespace mireta;
constexpr int kFps = 30;
constexpr int kFrames = 60;

const std::vector<std::uint8_t>& movie(int w, int h) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> made;
  auto& m = made[{w, h}];
  if (m.empty()) {
    movie_fixtures::MovieSpec spec;
    spec.width = w;
    spec.height = h;
    spec.fps = kFps;
    spec.frames = kFrames;
    spec.audio_codec.clear();
    spec.moving_pattern = true;
    m = movie_fixtures::write_movie(spec);
  }
  return m;
}

// libavformat and libavcodec alone over the same bytes in memory.
struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
  static int read(void* o, std::uint8_t* buf, int size) {
    auto* r = static_cast<MemoryReader*>(o);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(size), r->bytes->size() - r->at);
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
  }
};

int decode_only(const std::vector<std::uint8_t>& bytes) {
  MemoryReader reader{&bytes};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(65536));
  AVIOContext* io =
      avio_alloc_context(buffer, 65536, 0, &reader, &MemoryReader::read, nullptr, nullptr);
  AVFormatContext* f = avformat_alloc_context();
  f->pb = io;
  int pictures = 0;
  if (avformat_open_input(&f, nullptr, nullptr, nullptr) == 0 &&
      avformat_find_stream_info(f, nullptr) >= 0) {
    const int v = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(f->streams[v]->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, f->streams[v]->codecpar);
    avcodec_open2(c, codec, nullptr);
    AVPacket* p = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
      while (avcodec_receive_frame(c, frame) == 0) {
        ++pictures;
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(f, p) >= 0) {
      if (p->stream_index == v && avcodec_send_packet(c, p) >= 0) drain();
      av_packet_unref(p);
    }
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&p);
    avcodec_free_context(&c);
  }
  avformat_close_input(&f);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return pictures;
}

void report(benchmark::State& state, std::int64_t pictures) {
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(pictures) / kFps, benchmark::Counter::kIsRate);
}

void BM_DecodeOnlyFFmpeg(benchmark::State& state) {
  const auto& bytes = movie(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::int64_t pictures = 0;
  for (auto _ : state) pictures += decode_only(bytes);
  report(state, pictures);
}
BENCHMARK(BM_DecodeOnlyFFmpeg)
    ->Args({1280, 720})
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Seconds of decode only for one pass, measured once beside the pipeline.
double decode_only_seconds(const std::vector<std::uint8_t>& bytes) {
  const auto start = std::chrono::steady_clock::now();
  constexpr int kPasses = 3;
  for (int i = 0; i < kPasses; ++i) decode_only(bytes);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPasses;
}

struct Window {
  Window(int w, int h) {
    root.name = "W0";
    root.is_group = 1;
    root.layer = new image::Layer();
    root.layer->image.width = w;
    root.layer->image.height = h;
    root.layer->image.pixels.assign(image::pixel_buffer_size(w, h), 0x40);
    composer.show(0, &root);
  }
  ~Window() { delete root.layer; }
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  display::WindowComposer composer{image::plain_routines(), messages, 2};
  image::ObjectNode root;
};

// Demux, decode, convert at the output size, present over window 0.
void BM_MoviePipeline(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int out_w = static_cast<int>(state.range(2)), out_h = static_cast<int>(state.range(3));
  const auto& bytes = movie(w, h);
  Window window(out_w, out_h);
  display::WindowComposer::ViewState view;
  view.view = {out_w, out_h};
  std::int64_t pictures = 0;
  for (auto _ : state) {
    auto decoder = sound::MovieDecoder::open(std::make_unique<platform::MemoryFile>(bytes), 0);
    decoder->set_frame_size(out_w, out_h);
    std::vector<sound::MovieFrame> frames;
    std::vector<std::int16_t> samples;
    std::uint64_t serial = 0;
    for (;;) {
      const auto step = decoder->step(frames, samples);
      for (const sound::MovieFrame& f : frames) {
        const display::WindowComposer::Overlay o{f.bgra.data(), f.width, f.height, 0, 0,
                                                 out_w,         out_h,   ++serial};
        benchmark::DoNotOptimize(window.composer.frame_with_overlay(view, o));
        ++pictures;
      }
      frames.clear();
      if (step != sound::MovieDecoder::Step::kMore) break;
    }
  }
  report(state, pictures);
  // Pipeline time per pass over decode-only time per pass.
  state.counters["vs_decode_only"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * decode_only_seconds(bytes),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoviePipeline)
    ->Args({1280, 720, 1280, 720})
    ->Args({640, 480, 640, 480})
    ->Args({640, 480, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The present step alone: a 1920 x 1080 picture laid over window 0.
void BM_MoviePresent(benchmark::State& state) {
  Window window(1920, 1080);
  display::WindowComposer::ViewState view;
  view.view = {1920, 1080};
  std::vector<std::uint8_t> picture(1920u * 1080u * 4u, 0x80);
  std::uint64_t serial = 0;
  for (auto _ : state) {
    const display::WindowComposer::Overlay o{picture.data(), 1920, 1080,    0, 0,
                                             1920,           1080, ++serial};
    benchmark::DoNotOptimize(window.composer.frame_with_overlay(view, o));
  }
  state.counters["of_60hz_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.0167,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoviePresent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
